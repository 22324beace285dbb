// The port-owner checks through the socket-diagnostics netlink interface against the same checks
// through the /proc/net tables, in alternating rounds of one run: who listens on a port, and who
// holds the server end of a connection to it. Each pair of figures is printed once for the
// sockets alone and once for the whole check, which also finds the sockets' processes.
//
//   bench_port_check [ROUNDS]      (default 200)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/posix/tcp_sockets.h"
#include "platform/posix/unique_fd.h"

using namespace ordovan::platform;
using posix::SocketSource;
using posix::UniqueFd;

namespace {

// Times single port-owner lookups, each done in two ways, on sockets that this process opens for
// itself. Because Sockets holds the listener and the accepted end open throughout, the full checks
// have a known answer, exactly one holder, and any other answer stops the program instead of
// yielding a figure. main lists the lookups as pairs of functions, runs each pair once per round
// and reports medians.
double milliseconds_of(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) {
        fmt::print(stderr, "a check failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Sorts its own copy and needs at least one value, which main ensures by running at least one
// round. With an even count it takes the upper middle value: index 100 of 200.
double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// Port and address go in network byte order. Port 0 asks bind to pick a free port.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Reads back what the system chose: the listener's port after a bind to 0, and the client's port
// after connect.
int local_port(const UniqueFd& socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A listener of this process on a port of the system's choice, and one accepted connection to it.
struct Sockets {
    UniqueFd listener{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    UniqueFd client{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    // Never read from, but it must stay open: closing it would leave the connection without a
    // server end to find.
    UniqueFd server_end;
    ConnectionEnds ends;

    Sockets() {
        sockaddr_in address = loopback(0);
        if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener.get(), 4) != 0) {
            fmt::print(stderr, "no listener could be opened\n");
            std::exit(1);
        }
        const int port = local_port(listener);
        address = loopback(port);
        // Succeeds before accept4 is called, because the kernel completes the handshake into the
        // listen queue; so one thread can play both sides.
        if (::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            fmt::print(stderr, "no connection could be made\n");
            std::exit(1);
        }
        server_end = UniqueFd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        // Written from the client's side: its own port is local and the listener's port is remote.
        ends = {"127.0.0.1", local_port(client), "127.0.0.1", port};
    }
};

struct Work {
    std::string name;
    std::function<bool()> through_netlink;
    std::function<bool()> through_tables;
};

}  // namespace

int main(int argc, char** argv) {
    // A count of 0, a negative one or text that isn't a number becomes 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const Sockets sockets;
    const int port = sockets.ends.remote_port;
    // 127.0.0.1 in its IPv4-mapped form.
    const posix::Address16 loopback_address{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
    // The same connection seen from the server, so the listener's port comes first and the
    // client's second, the reverse of sockets.ends.
    const posix::TcpEnds server_end{{loopback_address, port},
                                    {loopback_address, sockets.ends.local_port}};
    const auto holds_one = [](const auto& holders) { return holders && holders->size() == 1; };
    // The first and third entries only require the lookup to work; the two holder checks also
    // require the one expected process. The functions capture by reference, so port, sockets and
    // server_end must outlive this list.
    const std::vector<Work> work{
        {"listening sockets of the port",
         [&] { return posix::netlink_listening_sockets(port).has_value(); },
         [&] { return posix::proc_table_sockets().has_value(); }},
        {"loopback_port_holders",
         [&] { return holds_one(posix::loopback_port_holders(port, SocketSource::netlink)); },
         [&] { return holds_one(posix::loopback_port_holders(port, SocketSource::proc_tables)); }},
        {"socket of the connection",
         [&] { return posix::netlink_connection_sockets(server_end).has_value(); },
         [&] { return posix::proc_table_sockets().has_value(); }},
        {"connection_server_holders",
         [&] {
             return holds_one(
                 posix::connection_server_holders(sockets.ends, SocketSource::netlink));
         },
         [&] {
             return holds_one(
                 posix::connection_server_holders(sockets.ends, SocketSource::proc_tables));
         }},
    };
    fmt::print("{} alternating rounds, medians of one call in ms\n", rounds);
    for (const Work& each : work) {
        std::vector<double> netlink, tables, ratios;
        for (int round = 0; round < rounds; ++round) {
            netlink.push_back(milliseconds_of(each.through_netlink));
            tables.push_back(milliseconds_of(each.through_tables));
            ratios.push_back(netlink.back() / tables.back());
        }
        // The last figure is the median of the rounds' ratios, not the ratio of the two medians.
        // Times of 1, 2, 3 against 10, 4, 5 give ratios 0.1, 0.5, 0.6 and so 0.5, while the
        // medians alone would give 2 / 5 = 0.4.
        fmt::print("{}: netlink {:.3f}, /proc tables {:.3f}, ratio netlink/tables {:.3f}\n",
                   each.name, median(netlink), median(tables), median(ratios));
    }
    return 0;
}
