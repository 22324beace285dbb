#include "platform/port_listeners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "support/bound_socket.h"
#include "support/native_socket.h"
#include "support/own_process.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::AddressLength;
using testing::BoundSocket;
using testing::NativeSocket;
using testing::no_socket;
using testing::own_process_id;

TEST(LoopbackPortHolders, EverySocketThatTakesLoopbackConnections) {
    struct Case {
        std::string_view address;
        bool listening;
        bool holds;
    };
    std::vector<Case> cases = {
        {"127.0.0.1", true, true},   {"0.0.0.0", true, true},    {"::1", true, true},
        {"::", true, true},          {"127.0.0.2", true, false},  // connections to 127.0.0.1 do not
                                                                  // reach it
        {"127.0.0.1", false, false},                              // bound, not listening
    };
#ifndef _WIN32  // IPv6 sockets take IPv4 connections by default on Linux only
    cases.push_back({"::ffff:127.0.0.1", true, true});
#endif
    const std::string me = testing::own_program_name();
    for (const Case& c : cases) {
        const BoundSocket socket(c.address, c.listening);
        ASSERT_NE(socket.port(), 0) << c.address;
        const auto holders = loopback_port_holders(socket.port());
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
    auto holders = loopback_port_holders(ipv4.port());
    ASSERT_TRUE(holders.has_value());
    EXPECT_EQ(holders->size(), 2u);
}

// Whom a connection reached is told by the server end of that very connection, whatever else
// listens on the port.
TEST(ConnectionServerHolders, TheProcessThatHoldsTheServerEnd) {
    const BoundSocket listener("127.0.0.1", true);
    ASSERT_NE(listener.port(), 0);
    const NativeSocket client = testing::open_tcp_socket(AF_INET);
    ASSERT_NE(client, no_socket);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(listener.port()));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
    sockaddr_in local{};
    AddressLength length = sizeof local;
    ASSERT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&local), &length), 0);
    const ConnectionEnds ends{"127.0.0.1", ntohs(local.sin_port), "127.0.0.1", listener.port()};

    // Not accepted yet: on Linux nobody holds it; Windows counts it as the listener's.
    const auto waiting = connection_server_holders(ends);
    ASSERT_TRUE(waiting.has_value()) << waiting.error();
    EXPECT_LE(waiting->size(), 1u);

    const NativeSocket accepted = ::accept(listener.native(), nullptr, nullptr);
    ASSERT_NE(accepted, no_socket);
    const auto holders = connection_server_holders(ends);
    testing::close_socket(accepted);
    testing::close_socket(client);
    ASSERT_TRUE(holders.has_value()) << holders.error();
    ASSERT_EQ(holders->size(), 1u);

    // Ends that name no connection are held by nobody.
    const auto none = connection_server_holders({"127.0.0.1", 1, "127.0.0.1", listener.port()});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(connection_server_holders({"localhost", 1, "127.0.0.1", 2}).has_value());

    if (testing::running_under_wine()) GTEST_SKIP() << "Wine's table gives no owning process";
    EXPECT_EQ(holders->front().id, own_process_id());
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
