// The in-memory authorisation state behind the local API.
#include "local_access.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace ordovan::demo {

namespace {

std::string utc_text(std::chrono::system_clock::time_point when) {
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}",
                       fmt::gmtime(std::chrono::system_clock::to_time_t(when)));
}

}  // namespace

LocalAccess::LocalAccess(std::vector<PendingClient> pending) : pending_(std::move(pending)) {}

std::vector<PendingClient> LocalAccess::demo_clients() {
    using namespace std::chrono_literals;
    const auto now = std::chrono::system_clock::now();
    return {
        {"lims-bridge", "LIMS bridge (laboratory server)", utc_text(now - 3min)},
        {"field-tablet-07", "Field tablet 07", utc_text(now - 40s)},
    };
}

std::vector<PendingClient> LocalAccess::clients_named(const std::vector<std::string>& ids) {
    const std::string now = utc_text(std::chrono::system_clock::now());
    std::vector<PendingClient> clients;
    for (const std::string& id : ids)
        clients.push_back({id, id, now});
    return clients;
}

nlohmann::json LocalAccess::pending_json() const {
    const std::lock_guard lock(mutex_);
    nlohmann::json pending = nlohmann::json::array();
    for (const PendingClient& client : pending_) {
        pending.push_back({{"client_id", client.client_id},
                           {"name", client.name},
                           {"requested_at", client.requested_at}});
    }
    return {{"pending", std::move(pending)}};
}

nlohmann::json LocalAccess::config_json() const {
    const std::lock_guard lock(mutex_);
    nlohmann::json clients = nlohmann::json::array();
    for (const AuthorizedClient& client : authorized_)
        clients.push_back({{"client_id", client.client_id}, {"remember", client.remember}});
    return {{"mode", mode_}, {"authorized_clients", std::move(clients)}};
}

ResolveOutcome LocalAccess::resolve(std::string_view client_id, bool authorized, bool remember) {
    const std::lock_guard lock(mutex_);
    const auto found = std::ranges::find(pending_, client_id, &PendingClient::client_id);
    if (found == pending_.end()) return ResolveOutcome::unknown_client;
    pending_.erase(found);
    if (authorized) {
        // Asked again, a client already on the list keeps one entry, with the latest choice.
        std::erase_if(authorized_,
                      [&](const auto& client) { return client.client_id == client_id; });
        authorized_.push_back({std::string(client_id), remember});
    }
    return ResolveOutcome::done;
}

bool LocalAccess::set_mode(std::string_view mode) {
    constexpr std::array<std::string_view, 3> known_modes{"ask", "allow_all", "deny_all"};
    if (std::ranges::find(known_modes, mode) == known_modes.end()) return false;
    const std::lock_guard lock(mutex_);
    mode_ = std::string(mode);
    return true;
}

bool LocalAccess::revoke(std::string_view client_id) {
    const std::lock_guard lock(mutex_);
    return std::erase_if(authorized_,
                         [&](const auto& client) { return client.client_id == client_id; }) > 0;
}

}  // namespace ordovan::demo
