// Who listens on a TCP port of the loopback, and which processes make up a process tree: what
// the shell needs to know that port 8001 is its own backend's and nobody else's.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "platform/process.h"

namespace ordovan::platform {

// One process that holds a listening socket of the port. A socket whose process cannot be
// seen (another user's) has no id and no program name.
struct PortHolder {
    std::optional<ProcessId> id;
    std::string program;
    // The socket is bound to ::1 alone: a connection to 127.0.0.1 never reaches it.
    bool only_ipv6_loopback = false;
};

// The holders of every listening TCP socket that takes connections to 127.0.0.1 or ::1 on the
// port: sockets bound to those addresses and to the wildcard addresses of both families.
std::expected<std::vector<PortHolder>, std::string> loopback_port_holders(int port);

// The holders of the server end of the loopback connection whose client end is `ends`: whom the
// connection reached, whatever listens on the port now. None while the connection still waits
// in the listening socket's queue, to be taken by whoever listens.
std::expected<std::vector<PortHolder>, std::string> connection_server_holders(
    const ConnectionEnds& ends);

// The process and its descendants by parent link (not the members of its process group, which
// any process of the same session may join).
std::vector<ProcessId> process_tree(ProcessId root);

// What a request that must reach the backend only is checked against: before it connects (a
// backend known to be down fails it at once, with the reason), and once connected (whom the
// connection reached).
struct BackendChecks {
    std::function<std::expected<void, std::string>()> before_connecting;
    PeerCheck connected;
};

}  // namespace ordovan::platform
