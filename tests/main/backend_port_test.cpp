#include "main/backend_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "platform/diagnostics.h"
#include "platform/http_client.h"
#include "platform/port_listeners.h"
#include "platform/process.h"
#include "support/bound_socket.h"
#include "support/own_process.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "support/wine.h"

#ifndef _WIN32
#include <csignal>
#endif

namespace ordovan::main {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Process;
using platform::ProcessId;
using testing::own_process_id;

// What a server of this test program answers: a stranger to any backend the test starts.
testing::ScriptedReply ready_reply() {
    return {{testing::http_reply(200, R"({"ready": true})")}};
}

Process sleeper() {
    return Process::start({.program = PROCESS_TEST_CHILD, .arguments = {"sleep-ms", "600000"}})
        .value();
}

void end(Process& process) {
    (void)process.kill();
    (void)process.wait();
}

TEST(BackendPort, EveryHolderMustBeInTheBackendsTree) {
    if (testing::running_under_wine()) GTEST_SKIP() << testing::wine_names_no_port_holder;
    const testing::ScriptedServer server(ready_reply());
    Process backend = sleeper();

    EXPECT_EQ(check_port_is_backends(server.port(), backend.id()).error(),
              testing::port_held_by_this_program(server.port()));
    // The holder is the tree's root itself.
    EXPECT_TRUE(check_port_is_backends(server.port(), own_process_id()).has_value());

    BackendProcess slot;
    EXPECT_EQ(check_backend_holds_port(slot, server.port()).error(),
              testing::port_held_by_this_program(server.port()));
    end(backend);
}

// A request checks whom its own connection reached, whatever held the port a moment before:
// a stranger gets nothing of it, not even the request line.
TEST(BackendPort, ARequestGoesOnlyToTheBackendItsConnectionReached) {
    if (testing::running_under_wine()) GTEST_SKIP() << testing::wine_names_no_port_holder;
    const testing::ScriptedServer stranger(testing::ScriptedReply{{testing::http_reply(200, "")}});
    BackendProcess slot;
    slot.process = sleeper();
    const platform::HttpRequest request{
        .host = "127.0.0.1",
        .port = stranger.port(),
        .method = "GET",
        .path = "/api/local/api-access-config",
        .headers = {{"X-Ordovan-Token", "jeton"}},
        .limits = {2s, 2s, 2s, {}},
        .check_peer = backend_checks(slot).connected,
    };
    const auto refused = platform::send_http_request(request);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, platform::HttpFailure::Kind::peer_refused);
    EXPECT_EQ(refused.error().refusal, testing::port_held_by_this_program(stranger.port()));
    end(*slot.process);

    // The same request when the server is the backend's own (here: this program is the root).
    slot.process.reset();
    EXPECT_TRUE(stranger.requests().empty());
    const auto ours = platform::send_http_request(
        {.host = "127.0.0.1",
         .port = stranger.port(),
         .method = "GET",
         .path = "/api/local/api-access-config",
         .limits = {2s, 2s, 2s, {}},
         .check_peer =
             [](const platform::ConnectionEnds& ends) -> std::expected<void, std::string> {
             auto holders = platform::connection_server_holders(ends);
             // Not taken from the queue yet: the listener takes it.
             if (holders && holders->empty()) {
                 holders = platform::loopback_port_holders(ends.remote_port);
             }
             if (!holders || holders->size() != 1 || holders->front().id != own_process_id()) {
                 return std::unexpected("not this program");
             }
             return {};
         }});
    EXPECT_TRUE(ours.has_value()) << ours.error().refusal;
    EXPECT_EQ(stranger.requests().size(), 1u);
}

#ifndef _WIN32
// Any process of the session may join the backend's group; it is still a stranger.
TEST(BackendPort, AProcessThatJoinsTheBackendsGroupIsAStranger) {
    testing::TempDir temp;
    Process backend = sleeper();
    const fs::path port_file = temp / "intruder.port";
    Process intruder =
        Process::start(
            {.program = PROCESS_TEST_CHILD,
             .arguments = {"listen-in-group", std::to_string(backend.id()), port_file.string()},
             .output = platform::OutputMode::discard})
            .value();
    for (int tries = 0; tries < 1000 && !fs::exists(port_file); ++tries) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(fs::exists(port_file));
    const int port = std::stoi(testing::read_file(port_file));

    EXPECT_EQ(
        check_port_is_backends(port, backend.id()).error(),
        fmt::format("Le port {} est occupé par un autre programme : {} (processus {})", port,
                    fs::path(PROCESS_TEST_CHILD).filename().string().substr(0, 15), intruder.id()));
    end(intruder);
    end(backend);
}
#endif

// Nobody on the port is no backend: a load or a request then waits for ours, never for whoever
// takes the port next. To start one, the port is free.
TEST(BackendPort, NobodyOnThePortIsNoBackend) {
    int port = 0;
    {
        const testing::ScriptedServer gone(ready_reply());
        port = gone.port();
    }
    BackendProcess slot;
    slot.process = sleeper();
    EXPECT_EQ(check_backend_holds_port(slot, port).error(),
              fmt::format("Aucun programme n'écoute sur le port {}", port));
    EXPECT_EQ(check_port_is_backends(port, slot.process->id()).error(),
              fmt::format("Aucun programme n'écoute sur le port {}", port));
    EXPECT_EQ(free_port_of_leftover_backends(port, {"a", "b"}, "/nowhere"), false);
    end(*slot.process);
}

// A program on ::1 alone is never reached (every request goes to 127.0.0.1): it denies neither
// the start nor the loads, and one line names it.
TEST(BackendPort, AListenerOnTheIpv6LoopbackAloneDeniesNothing) {
    if (testing::running_under_wine()) GTEST_SKIP() << testing::wine_names_no_port_holder;
    const testing::BoundSocket stranger("::1", /*listening=*/true);
    ASSERT_NE(stranger.port(), 0);
    platform::CapturedLines lines;
    EXPECT_EQ(free_port_of_leftover_backends(stranger.port(), {"a", "b"}, "/nowhere"), false);
    // This program is the backend here, on 127.0.0.1 too.
    const testing::ScriptedServer ours(ready_reply(), stranger.port());
    EXPECT_TRUE(check_port_is_backends(stranger.port(), own_process_id()).has_value());
    BackendProcess slot;
    EXPECT_EQ(check_backend_holds_port(slot, stranger.port()).error(),
              testing::port_held_by_this_program(stranger.port()));
    EXPECT_EQ(lines.output(),
              std::vector<std::string>{"[Security] Sur [::1], jamais contacté : " +
                                       testing::port_held_by_this_program(stranger.port())});
}

TEST(BackendPort, AStrangerIsNeverSweptOffThePort) {
    if (testing::running_under_wine()) GTEST_SKIP() << testing::wine_names_no_port_holder;
    const testing::ScriptedServer server(ready_reply());
    // Even under one of the backend's names, only processes the sweep would end count as ours;
    // this one is not ours to end.
    const auto freed = free_port_of_leftover_backends(server.port(), {"ordovan_backend-x", "b"},
                                                      fs::current_path());
    EXPECT_EQ(freed.error(), testing::port_held_by_this_program(server.port()));
    const auto still_there = platform::send_http_request({.host = "127.0.0.1",
                                                          .port = server.port(),
                                                          .method = "GET",
                                                          .path = "/api/ready",
                                                          .limits = {2s, 2s, 2s, {}}});
    ASSERT_TRUE(still_there.has_value());
    EXPECT_EQ(still_there->status, 200);
}

#ifndef _WIN32
// The demo backend is a POSIX program.
TEST(BackendPort, ALeftoverBackendOfOursIsSweptOffThePort) {
    testing::TempDir app;
    // A unique name, so that the sweep ends this test's victim only.
    const std::string name = fmt::format("stale-backend-{}", own_process_id());
    fs::copy_file(ORDOVAN_DEMO_BACKEND, app / name);
    // A free port, which another test may take before the victim listens there: the victim
    // then ends at once, and another port is tried.
    const auto start_on_a_free_port = [&](int& port) {
        {
            const testing::ScriptedServer reserve(ready_reply());
            port = reserve.port();
        }
        Process victim = Process::start({.program = app / name,
                                         .arguments = {"--port", std::to_string(port)},
                                         .output = platform::OutputMode::discard})
                             .value();
        for (int tries = 0; tries < 1000; ++tries) {
            const auto holders = platform::loopback_port_holders(port).value();
            if (!holders.empty())
                return std::pair{std::move(victim), holders.front().id == victim.id()};
            if (victim.try_wait().value().has_value()) break;
            std::this_thread::sleep_for(10ms);
        }
        return std::pair{std::move(victim), false};
    };
    int port = 0;
    auto [stale, listening] = start_on_a_free_port(port);
    for (int attempt = 0; attempt < 5 && !listening; ++attempt) {
        (void)stale.kill();
        std::tie(stale, listening) = start_on_a_free_port(port);
    }
    ASSERT_TRUE(listening);
    ASSERT_EQ(platform::loopback_port_holders(port).value().size(), 1u);

    const auto freed = free_port_of_leftover_backends(port, {"none", name}, app.path());
    ASSERT_TRUE(freed.has_value()) << freed.error();
    EXPECT_TRUE(*freed);
    EXPECT_TRUE(platform::loopback_port_holders(port).value().empty());
    EXPECT_EQ(stale.wait(), 128 + SIGKILL);
}
#endif

}  // namespace
}  // namespace ordovan::main
