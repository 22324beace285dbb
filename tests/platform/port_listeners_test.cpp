#include "platform/port_listeners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "support/bound_socket.h"
#include "support/native_socket.h"
#include "support/own_process.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#ifndef _WIN32
#include "platform/posix/tcp_sockets.h"
#endif

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::AddressLength;
using testing::BoundSocket;
using testing::NativeSocket;
using testing::no_socket;
using testing::own_process_id;

using Holders = std::expected<std::vector<PortHolder>, std::string>;

// One way of asking who holds a port and a connection.
struct Lookup {
    std::string_view name;
    std::function<Holders(int)> listeners;
    std::function<Holders(const ConnectionEnds&)> server_end;
};

// The public functions; on Linux also each source they read alone, which must say the same:
// the socket-diagnostics netlink interface, and the /proc tables used where it is refused.
std::vector<Lookup> lookups() {
    std::vector<Lookup> all{
        {"public", [](int port) { return loopback_port_holders(port); },
         [](const ConnectionEnds& ends) { return connection_server_holders(ends); }}};
#ifndef _WIN32
    using posix::SocketSource;
    for (const auto& [name, source] : {std::pair{"netlink", SocketSource::netlink},
                                       std::pair{"/proc tables", SocketSource::proc_tables}}) {
        all.push_back({name,
                       [source](int port) { return posix::loopback_port_holders(port, source); },
                       [source](const ConnectionEnds& ends) {
                           return posix::connection_server_holders(ends, source);
                       }});
    }
#endif
    return all;
}

TEST(LoopbackPortHolders, EverySocketThatTakesLoopbackConnections) {
    struct Case {
        std::string_view address;
        bool listening;
        bool holds;
    };
    std::vector<Case> cases = {
        {"127.0.0.1", true, true},
        {"0.0.0.0", true, true},
        {"::1", true, true},
        {"::", true, true},
        {"127.0.0.2", true, false},   // connections to 127.0.0.1 do not
                                      // reach it
        {"127.0.0.1", false, false},  // bound, not listening
    };
#ifndef _WIN32  // IPv6 sockets take IPv4 connections by default on Linux only
    cases.push_back({"::ffff:127.0.0.1", true, true});
#endif
    const std::string me = testing::own_program_name();
    for (const Lookup& lookup : lookups()) {
        SCOPED_TRACE(lookup.name);
        for (const Case& c : cases) {
            const BoundSocket socket(c.address, c.listening);
            ASSERT_NE(socket.port(), 0) << c.address;
            const auto holders = lookup.listeners(socket.port());
            ASSERT_TRUE(holders.has_value()) << holders.error();
            if (!c.holds) {
                EXPECT_TRUE(holders->empty()) << c.address;
                continue;
            }
            ASSERT_EQ(holders->size(), 1u) << c.address;
            if (testing::running_under_wine()) continue;
            EXPECT_EQ(holders->front().id, own_process_id()) << c.address;
            EXPECT_EQ(holders->front().program, me) << c.address;
        }
    }
    if (testing::running_under_wine()) {
        GTEST_SKIP() << "the holders were counted, not named: Wine's listener table gives no "
                        "owning process";
    }
}

TEST(LoopbackPortHolders, TwoSocketsOnOnePortAreTwoHolders) {
    const BoundSocket ipv4("127.0.0.1", true);
    ASSERT_NE(ipv4.port(), 0);
    // The other family's loopback on the same port: another socket, which a page reaches
    // through "localhost" while the first one answers on 127.0.0.1.
    const BoundSocket ipv6("::1", true, ipv4.port());
    ASSERT_EQ(ipv6.port(), ipv4.port());
    // A connection on the port is no listener of it.
    const NativeSocket client = testing::open_tcp_socket(AF_INET);
    ASSERT_NE(client, no_socket);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(ipv4.port()));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
    const NativeSocket accepted = ::accept(ipv4.native(), nullptr, nullptr);
    for (const Lookup& lookup : lookups()) {
        auto holders = lookup.listeners(ipv4.port());
        ASSERT_TRUE(holders.has_value()) << lookup.name;
        EXPECT_EQ(holders->size(), 2u) << lookup.name;
    }
    testing::close_socket(accepted);
    testing::close_socket(client);
}

// A client connected to the listener: its socket, and the ends of its connection.
struct Client {
    NativeSocket socket = no_socket;
    ConnectionEnds ends;
};

Client connect_to(std::string_view server_address, int port) {
    const std::string text(server_address);
    sockaddr_storage server{};
    AddressLength length = 0;
    if (text.find(':') == std::string::npos) {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(server);
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, text.c_str(), &ipv4.sin_addr);
        length = sizeof ipv4;
    } else {
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(server);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET6, text.c_str(), &ipv6.sin6_addr);
        length = sizeof ipv6;
    }
    Client client{testing::open_tcp_socket(server.ss_family), {}};
    sockaddr_storage local{};
    AddressLength local_length = sizeof local;
    if (client.socket == no_socket ||
        ::connect(client.socket, reinterpret_cast<sockaddr*>(&server), length) != 0 ||
        ::getsockname(client.socket, reinterpret_cast<sockaddr*>(&local), &local_length) != 0) {
        return client;
    }
    const int local_port =
        ntohs(local.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(local).sin_port
                                         : reinterpret_cast<sockaddr_in6&>(local).sin6_port);
    client.ends = {text, local_port, text, port};
    return client;
}

// Whom a connection reached is told by the server end of that very connection, whatever else
// listens on the port.
TEST(ConnectionServerHolders, TheProcessThatHoldsTheServerEnd) {
    struct Case {
        std::string_view listener;
        std::string_view client;
    };
    std::vector<Case> cases = {{"127.0.0.1", "127.0.0.1"}, {"::1", "::1"}};
#ifndef _WIN32  // an IPv6 listener takes IPv4 connections by default on Linux only
    cases.push_back({"::", "127.0.0.1"});
#endif
    for (const Case& c : cases) {
        const BoundSocket listener(c.listener, true);
        ASSERT_NE(listener.port(), 0) << c.listener;
        const Client client = connect_to(c.client, listener.port());
        ASSERT_NE(client.ends.local_port, 0) << c.client;
        std::vector<Holders> waiting;
        for (const Lookup& lookup : lookups())
            waiting.push_back(lookup.server_end(client.ends));
        const NativeSocket accepted = ::accept(listener.native(), nullptr, nullptr);
        ASSERT_NE(accepted, no_socket);
        std::size_t asked = 0;
        for (const Lookup& lookup : lookups()) {
            SCOPED_TRACE(std::string(lookup.name) + ", listener on " + std::string(c.listener));
            // Not accepted yet: on Linux nobody holds it; Windows counts it as the listener's.
            ASSERT_TRUE(waiting[asked].has_value()) << waiting[asked].error();
            EXPECT_LE(waiting[asked++]->size(), 1u);

            const auto holders = lookup.server_end(client.ends);
            ASSERT_TRUE(holders.has_value()) << holders.error();
            ASSERT_EQ(holders->size(), 1u);
            if (!testing::running_under_wine()) {
                EXPECT_EQ(holders->front().id, own_process_id());
            }

            // Ends that name no connection are held by nobody, even where a listener is.
            ConnectionEnds elsewhere = client.ends;
            elsewhere.local_port = 1;
            const auto none = lookup.server_end(elsewhere);
            ASSERT_TRUE(none.has_value()) << none.error();
            EXPECT_TRUE(none->empty());
            EXPECT_FALSE(lookup.server_end({"localhost", 1, "127.0.0.1", 2}).has_value());
        }
        testing::close_socket(accepted);
        testing::close_socket(client.socket);
    }
    if (testing::running_under_wine()) GTEST_SKIP() << "Wine's table gives no owning process";
}

TEST(ProcessTree, TheChildAndItsGrandchildButNotTheParent) {
    testing::TempDir temp;
    const fs::path pid_file = temp / "grandchild.pid";
    auto child = Process::start({.program = PROCESS_TEST_CHILD,
                                 .arguments = {"spawn-grandchild", pid_file.string()},
                                 .output = OutputMode::discard});
    ASSERT_TRUE(child.has_value()) << child.error();
    ASSERT_TRUE(testing::wait_for_file(pid_file));
    const ProcessId grandchild = std::stoll(testing::read_file(pid_file));

    const std::vector<ProcessId> tree = process_tree(child->id());
    EXPECT_EQ(tree.front(), child->id());
    EXPECT_NE(std::ranges::find(tree, grandchild), tree.end());
    EXPECT_EQ(std::ranges::find(tree, own_process_id()), tree.end());

    (void)kill_process_tree(child->id());
    (void)child->wait();
}

#ifndef _WIN32
// Any process of the session may join a group: that makes it no descendant of the leader.
TEST(ProcessTree, AProcessThatJoinsTheGroupIsNotInTheTree) {
    testing::TempDir temp;
    auto leader = Process::start({.program = PROCESS_TEST_CHILD,
                                  .arguments = {"sleep-ms", "600000"},
                                  .output = OutputMode::discard});
    ASSERT_TRUE(leader.has_value()) << leader.error();
    const fs::path port_file = temp / "intruder.port";
    auto intruder = Process::start(
        {.program = PROCESS_TEST_CHILD,
         .arguments = {"listen-in-group", std::to_string(leader->id()), port_file.string()},
         .output = OutputMode::discard});
    ASSERT_TRUE(intruder.has_value()) << intruder.error();
    for (int tries = 0; tries < 1000 && !fs::exists(port_file); ++tries) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(fs::exists(port_file));
    ASSERT_EQ(::getpgid(static_cast<pid_t>(intruder->id())), leader->id());

    EXPECT_EQ(process_tree(leader->id()), std::vector<ProcessId>{leader->id()});

    for (Process* process : {&*intruder, &*leader}) {
        (void)process->kill();
        (void)process->wait();
    }
}
#endif

}  // namespace
}  // namespace ordovan::platform
