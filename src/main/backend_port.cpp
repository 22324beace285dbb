#include "main/backend_port.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "main/backend_shutdown.h"
#include "platform/diagnostics.h"
#include "platform/process_sweep.h"

namespace ordovan::main {

namespace {

using namespace std::chrono_literals;

std::string nobody_on_port_text(int port) {
    return fmt::format("Aucun programme n'écoute sur le port {}", port);
}

std::string foreign_holder_text(int port, const platform::PortHolder& holder) {
    std::string text = fmt::format("Le port {} est occupé par un autre programme", port);
    if (!holder.program.empty()) text += fmt::format(" : {}", holder.program);
    if (holder.id) text += fmt::format(" (processus {})", *holder.id);
    return text;
}

using Holders = std::expected<std::vector<platform::PortHolder>, std::string>;

// The holders found, or why they could not be.
Holders port_checked(int port, Holders found) {
    if (!found) {
        return std::unexpected(
            fmt::format("Impossible de vérifier le port {} : {}", port, found.error()));
    }
    return found;
}

Holders holders_of(int port) {
    return port_checked(port, platform::loopback_port_holders(port));
}

// A program on ::1 alone is never reached: the engine and every request of the shell go to
// 127.0.0.1. It denies nothing; the user hears of it once.
void name_ipv6_stranger(int port, const platform::PortHolder& holder) {
    static std::mutex told_lock;
    static std::set<std::string> told;
    const std::string text = foreign_holder_text(port, holder);
    {
        std::scoped_lock lock(told_lock);
        if (!told.insert(text).second) return;
    }
    platform::print_out("[Security] Sur [::1], jamais contacté : {}", text);
}

// Somebody that connections to 127.0.0.1 reach holds the port, and every such holder is `root`
// or one of its descendants; without a root, no holder is ours.
std::expected<void, std::string> held_within(int port,
                                             const std::vector<platform::PortHolder>& holders,
                                             std::optional<platform::ProcessId> root) {
    const std::vector<platform::ProcessId> tree =
        root ? platform::process_tree(*root) : std::vector<platform::ProcessId>{};
    bool held = false;
    for (const platform::PortHolder& holder : holders) {
        const bool ours = holder.id && std::ranges::find(tree, *holder.id) != tree.end();
        if (holder.only_ipv6_loopback) {
            if (!ours) name_ipv6_stranger(port, holder);
        } else if (!ours) {
            return std::unexpected(foreign_holder_text(port, holder));
        } else {
            held = true;
        }
    }
    if (!held) return std::unexpected(nobody_on_port_text(port));
    return {};
}

}  // namespace

// A backend that has ended is no one's parent: what holds the port now is a stranger.
std::optional<platform::ProcessId> running_backend_id(BackendProcess& backend) {
    std::scoped_lock lock(backend.lock);
    if (backend.process && platform::process_running(backend.process->id())) {
        return backend.process->id();
    }
    return std::nullopt;
}

std::expected<void, std::string> check_port_is_backends(int port, platform::ProcessId backend) {
    auto holders = holders_of(port);
    if (!holders) return std::unexpected(holders.error());
    return held_within(port, *holders, backend);
}

std::expected<void, std::string> check_backend_holds_port(BackendProcess& backend, int port) {
    auto holders = holders_of(port);
    if (!holders) return std::unexpected(holders.error());
    return held_within(port, *holders, running_backend_id(backend));
}

std::expected<void, std::string> check_connection_is_backends(
    BackendProcess& backend, const platform::ConnectionEnds& ends) {
    const int port = ends.remote_port;
    auto holders = port_checked(port, platform::connection_server_holders(ends));
    if (!holders) return std::unexpected(holders.error());
    // Not taken from the listener's queue yet: whoever listens on the port will take it.
    if (holders->empty()) return check_backend_holds_port(backend, port);
    return held_within(port, *holders, running_backend_id(backend));
}

platform::BackendChecks backend_checks(BackendProcess& backend) {
    return {.before_connecting = {}, .connected = [&backend](const platform::ConnectionEnds& ends) {
                return check_connection_is_backends(backend, ends);
            }};
}

std::expected<bool, std::string> free_port_of_leftover_backends(
    int port, const BackendNames& names, const std::filesystem::path& application_folder) {
    auto holders = holders_of(port);
    if (!holders) return std::unexpected(holders.error());
    const std::string executable_names[] = {names.triple, names.short_name};
    bool leftovers = false;
    for (const platform::PortHolder& holder : *holders) {
        if (holder.id &&
            platform::swept_as_backend(*holder.id, executable_names, application_folder)) {
            leftovers = true;
        } else if (holder.only_ipv6_loopback) {
            name_ipv6_stranger(port, holder);
        } else {
            return std::unexpected(foreign_holder_text(port, holder));
        }
    }
    if (!leftovers) return false;
    sweep_leftover_backends(names, application_folder);
    // The kernel closes the sockets once the ended processes are gone.
    for (int look = 0; look < 100; ++look) {
        auto left = holders_of(port);
        if (!left) return std::unexpected(left.error());
        if (std::ranges::all_of(*left, &platform::PortHolder::only_ipv6_loopback)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return std::unexpected(
        fmt::format("Le port {} est toujours occupé après l'arrêt d'un ancien backend", port));
}

}  // namespace ordovan::main
