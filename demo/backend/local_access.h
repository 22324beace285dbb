// Which clients may use the local API: the pending requests, the authorised list and the mode.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ordovan::demo {

struct PendingClient {
    std::string client_id;
    std::string name;
    std::string requested_at;  // UTC, ISO 8601
};

struct AuthorizedClient {
    std::string client_id;
    bool remember = false;
};

enum class ResolveOutcome { done, unknown_client };

// Safe to use from the server's many threads at once.
class LocalAccess {
public:
    explicit LocalAccess(std::vector<PendingClient> pending);

    // Two clients waiting since a few minutes before now.
    static std::vector<PendingClient> demo_clients();
    // Clients named by their ids alone, waiting since now.
    static std::vector<PendingClient> clients_named(const std::vector<std::string>& ids);

    nlohmann::json pending_json() const;
    nlohmann::json config_json() const;

    // Takes the client out of the pending list; an authorised one joins the authorised list.
    ResolveOutcome resolve(std::string_view client_id, bool authorized, bool remember);
    // False for a mode other than "ask", "allow_all" and "deny_all".
    bool set_mode(std::string_view mode);
    // False when the client was not authorised.
    bool revoke(std::string_view client_id);

private:
    mutable std::mutex mutex_;
    std::vector<PendingClient> pending_;
    std::vector<AuthorizedClient> authorized_;
    std::string mode_ = "ask";
};

}  // namespace ordovan::demo
