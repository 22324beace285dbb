// Whether the backend's port is our backend's: every listener on it, on 127.0.0.1 and ::1,
// must belong to the process tree of the backend this shell started.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "main/backend_files.h"
#include "main/backend_process.h"
#include "platform/port_listeners.h"

namespace ordovan::main {

// Some holder of the port is the backend or one of its descendants, and every other holder
// listens on the IPv6 loopback alone (it is never contacted, and said once). Otherwise the text
// names the port and the first other holder, or says that nobody listens there.
std::expected<void, std::string> check_port_is_backends(int port, platform::ProcessId backend);

// The backend recorded in the slot while it runs; a backend that has ended is no one.
std::optional<platform::ProcessId> running_backend_id(BackendProcess& backend);

// The same for the backend recorded in the slot; with no backend recorded, or one that has
// ended, a held port is somebody else's.
std::expected<void, std::string> check_backend_holds_port(BackendProcess& backend, int port);

// The server end of the connection whose client end is `ends` is held by the recorded backend
// or one of its descendants; otherwise the text names the port and the holder.
std::expected<void, std::string> check_connection_is_backends(BackendProcess& backend,
                                                              const platform::ConnectionEnds& ends);

// The checks for the requests to the backend that carry the token or the user's data.
platform::BackendChecks backend_checks(BackendProcess& backend);

// Before our backend starts: leftover backends of ours are swept off the port (true when there
// were any); anyone else's holder is an error, and nothing must be started.
std::expected<bool, std::string> free_port_of_leftover_backends(
    int port, const BackendNames& names, const std::filesystem::path& application_folder);

}  // namespace ordovan::main
