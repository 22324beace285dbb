// The kernel's TCP sockets that the port checks ask about, from either of the two places Linux
// lists them: the socket-diagnostics netlink interface, which answers with the sockets asked for
// only, or the text tables of /proc/net, which list every socket of the network namespace and
// cost the kernel a walk of its whole connection table.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "platform/port_listeners.h"

namespace ordovan::platform::posix {

// An address as the 16 bytes of its IPv6 form, an IPv4 address as its IPv4-mapped form, so that
// both families compare.
using Address16 = std::array<unsigned char, 16>;

Address16 mapped_ipv4(const unsigned char* four_bytes);

// One end of a TCP connection, or the address and port a socket is bound to.
struct SocketEnd {
    Address16 address{};
    int port = 0;

    bool operator==(const SocketEnd&) const = default;
};

struct TcpSocket {
    SocketEnd local;
    SocketEnd remote;
    bool listening = false;
    // 0 while no process holds the socket (a connection still in a listener's queue).
    std::uint64_t inode = 0;
};

// The connection whose local end is `local` and remote end is `remote`.
struct TcpEnds {
    SocketEnd local;
    SocketEnd remote;
};

// Each query gives at least the sockets it names, of both families, and may give others: the
// caller keeps those it wants.
std::expected<std::vector<TcpSocket>, std::string> netlink_listening_sockets(int port);
std::expected<std::vector<TcpSocket>, std::string> netlink_connection_sockets(const TcpEnds& ends);
std::expected<std::vector<TcpSocket>, std::string> proc_table_sockets();

enum class SocketSource { netlink, proc_tables };

// loopback_port_holders and connection_server_holders from one source alone; the public ones ask
// netlink and fall back to the tables where netlink is refused.
std::expected<std::vector<PortHolder>, std::string> loopback_port_holders(int port,
                                                                          SocketSource source);
std::expected<std::vector<PortHolder>, std::string> connection_server_holders(
    const ConnectionEnds& ends, SocketSource source);

}  // namespace ordovan::platform::posix
