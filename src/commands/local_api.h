// The page's view of the backend's local API access control: each command relays one request
// with the security token, and the backend decides everything.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "config/backend_endpoint.h"
#include "platform/json.h"
#include "platform/port_listeners.h"

namespace ordovan::commands {

struct LocalApi {
    std::string host{config::backend_host};
    int port = config::backend_port;
    std::string token;  // sent only in the X-Ordovan-Token header of these requests
    // How long the relays other than get_pending_authorizations wait for a reply.
    std::chrono::milliseconds reply_time_limit = std::chrono::seconds(30);
    // A request goes out only once these pass.
    platform::BackendChecks checks;
};

// The most a relay reads of a reply; the backend's lists are far smaller.
inline constexpr std::size_t max_relay_reply_size = std::size_t{1} << 20;

// The backend's list, or {"pending": []} when it cannot be had; bounded in time.
std::expected<platform::Json, std::string> get_pending_authorizations(const LocalApi& api);
std::expected<bool, std::string> resolve_authorization(const LocalApi& api,
                                                       std::string_view client_id, bool authorized,
                                                       bool remember);
std::expected<platform::Json, std::string> get_api_access_config(const LocalApi& api);
std::expected<bool, std::string> set_api_access_mode(const LocalApi& api, std::string_view mode);
std::expected<bool, std::string> revoke_api_client(const LocalApi& api, std::string_view client_id);

}  // namespace ordovan::commands
