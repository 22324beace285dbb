#include "main/backend_port.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fmt/format.h>

#include "platform/http_client.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/local_server.h"
#include "support/temp_dir.h"

namespace ordovan::main {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Process;
using platform::ProcessId;

// The name the kernel keeps for this test program (at most 15 characters).
std::string this_program() {
    return platform::executable_path().value().filename().string().substr(0, 15);
}

ProcessId this_process() {
    return static_cast<ProcessId>(::getpid());
}

// A server of this test program: a stranger to any backend the test starts.
testing::LocalServer foreign_server() {
    return testing::LocalServer([](httplib::Server& server) {
        server.Get("/api/ready", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"ready": true})", "application/json");
        });
    });
}

Process sleeper() {
    return Process::start({.program = "sleep", .arguments = {"600"}}).value();
}

std::string foreign_text(int port) {
    return fmt::format("Le port {} est occupé par un autre programme : {} (processus {})", port,
                       this_program(), this_process());
}

TEST(BackendPort, EveryHolderMustBeInTheBackendsTree) {
    const testing::LocalServer server = foreign_server();
    Process backend = sleeper();

    EXPECT_EQ(check_port_is_backends(server.port(), backend.id()).error(),
              foreign_text(server.port()));
    // The holder is the tree's root itself.
    EXPECT_TRUE(check_port_is_backends(server.port(), this_process()).has_value());

    BackendProcess slot;
    EXPECT_EQ(check_backend_holds_port(slot, server.port()).error(), foreign_text(server.port()));
    slot.process = std::move(backend);
    (void)slot.process->kill();
    (void)slot.process->wait();
}

// A request checks whom its own connection reached, whatever held the port a moment before:
// a stranger gets nothing of it, not even the request line.
TEST(BackendPort, ARequestGoesOnlyToTheBackendItsConnectionReached) {
    std::atomic<int> received = 0;
    const testing::LocalServer stranger([&](httplib::Server& server) {
        server.Get("/api/local/api-access-config",
                   [&](const httplib::Request&, httplib::Response&) { ++received; });
    });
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
    EXPECT_EQ(refused.error().refusal, foreign_text(stranger.port()));
    (void)slot.process->kill();
    (void)slot.process->wait();

    // The same request when the server is the backend's own (here: this program is the root).
    slot.process.reset();
    EXPECT_EQ(received.load(), 0);
    const auto ours = platform::send_http_request(
        {.host = "127.0.0.1",
         .port = stranger.port(),
         .method = "GET",
         .path = "/api/local/api-access-config",
         .limits = {2s, 2s, 2s, {}},
         .check_peer = [](const platform::ConnectionEnds& ends)
             -> std::expected<void, std::string> {
             auto holders = platform::connection_server_holders(ends);
             // Not taken from the queue yet: the listener takes it.
             if (holders && holders->empty()) {
                 holders = platform::loopback_port_holders(ends.remote_port);
             }
             if (!holders || holders->size() != 1 || holders->front().id != this_process()) {
                 return std::unexpected("not this program");
             }
             return {};
         }});
    EXPECT_TRUE(ours.has_value()) << ours.error().refusal;
    EXPECT_EQ(received.load(), 1);
}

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
    for (Process* process : {&intruder, &backend}) {
        (void)process->kill();
        (void)process->wait();
    }
}

TEST(BackendPort, NobodyOnThePortPasses) {
    int port = 0;
    {
        const testing::LocalServer gone = foreign_server();
        port = gone.port();
    }
    BackendProcess slot;
    EXPECT_TRUE(check_backend_holds_port(slot, port).has_value());
    EXPECT_EQ(free_port_of_leftover_backends(port, {"a", "b"}, "/nowhere"), false);
}

TEST(BackendPort, AStrangerIsNeverSweptOffThePort) {
    const testing::LocalServer server = foreign_server();
    // Even under one of the backend's names, only processes the sweep would end count as ours;
    // this one is not ours to end.
    const auto freed = free_port_of_leftover_backends(server.port(), {"ordovan_backend-x", "b"},
                                                      fs::current_path());
    EXPECT_EQ(freed.error(), foreign_text(server.port()));
    EXPECT_EQ(httplib::Client("127.0.0.1", server.port()).Get("/api/ready")->status, 200);
}

TEST(BackendPort, ALeftoverBackendOfOursIsSweptOffThePort) {
    testing::TempDir app;
    // A unique name, so that the sweep ends this test's victim only.
    const std::string name = fmt::format("stale-backend-{}", ::getpid());
    fs::copy_file(ORDOVAN_DEMO_BACKEND, app / name);
    int port = 0;
    {
        const testing::LocalServer reserve = foreign_server();
        port = reserve.port();
    }
    Process stale = Process::start({.program = app / name,
                                    .arguments = {"--port", std::to_string(port)},
                                    .output = platform::OutputMode::discard})
                        .value();
    for (int tries = 0; tries < 1000; ++tries) {
        if (!platform::loopback_port_holders(port).value().empty()) break;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(platform::loopback_port_holders(port).value().size(), 1u);

    const auto freed = free_port_of_leftover_backends(port, {"none", name}, app.path());
    ASSERT_TRUE(freed.has_value()) << freed.error();
    EXPECT_TRUE(*freed);
    EXPECT_TRUE(platform::loopback_port_holders(port).value().empty());
    EXPECT_EQ(stale.wait(), 128 + SIGKILL);
}

}  // namespace
}  // namespace ordovan::main
