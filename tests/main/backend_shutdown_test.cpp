#include "main/backend_shutdown.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "platform/diagnostics.h"
#include "platform/process.h"
#include "support/bound_socket.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "support/unused_port.h"

namespace ordovan::main {
namespace {

namespace fs = std::filesystem;
using platform::CapturedLines;
using platform::Process;
using testing::TempDir;

// A request as the backend sees it: its line, who sends it, and the run's token.
struct SeenRequest {
    std::string line;
    std::optional<std::string> source;
    std::optional<std::string> token;
    bool operator==(const SeenRequest&) const = default;
};

// Records the requests it receives, and answers each as the backend does a shutdown request.
class ShutdownServer {
public:
    std::vector<SeenRequest> requests() const {
        std::vector<SeenRequest> seen;
        for (const testing::ReceivedRequest& request : server_.requests()) {
            seen.push_back({request.method() + " " + request.target(),
                            request.header("X-Ordovan-Source"), request.header("X-Ordovan-Token")});
        }
        return seen;
    }

private:
    testing::ScriptedServer server_{testing::ScriptedReply{{testing::http_reply(200, "")}}};

public:
    const int port = server_.port();
};

#ifdef _WIN32
constexpr std::string_view program_suffix = ".exe";
#else
constexpr std::string_view program_suffix{};
#endif

// Victims for the sweep: copies of the test child under names no other program has.
class Victims {
public:
    Victims() {
        std::random_device seed;
        suffix_ = std::to_string(seed());
    }
    std::string unique(std::string_view base) {
        return std::string(base) + "-" + suffix_ + std::string(program_suffix);
    }

    Process start(const std::string& name, const fs::path& working_dir,
                  std::vector<std::string> words = {}) {
        const fs::path program = dir_ / name;
        if (!fs::exists(program)) fs::copy_file(PROCESS_TEST_CHILD, program);
        std::vector<std::string> arguments{"sleep-ms", "60000"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        auto started = Process::start({.program = program,
                                       .arguments = arguments,
                                       .working_dir = working_dir,
                                       .output = platform::OutputMode::discard});
        EXPECT_TRUE(started.has_value()) << started.error();
        return std::move(*started);
    }
    const fs::path& dir() const { return dir_.path(); }

private:
    TempDir dir_;
    std::string suffix_;
};

// Whether the process has ended, waiting a little for the kill to land.
bool ended(Process& process) {
    for (int i = 0; i < 500; ++i) {
        if (auto status = process.try_wait(); status && status->has_value()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class StopBackend : public ::testing::Test {
protected:
    ShutdownServer server;
    Victims victims;
    TempDir app;
    BackendProcess slot;
    ShutdownSettings settings;

    void SetUp() override {
        settings.application_folder = app.path();
        settings.names = {victims.unique("be-triple"), victims.unique("be")};
        settings.endpoint.port = server.port;
        settings.grace = std::chrono::milliseconds(50);
        settings.security_token = "the-runs-token";
    }
};

TEST_F(StopBackend, PoliteRequestThenTheProcessThenTheSweep) {
    slot.process = victims.start(settings.names.short_name, app.path());
    const platform::ProcessId recorded = slot.process->id();
    std::vector<Process> swept;
    std::vector<Process> spared;
    swept.push_back(victims.start(settings.names.short_name, victims.dir()));
    swept.push_back(victims.start(settings.names.triple, victims.dir()));
    spared.push_back(victims.start(victims.unique("not-the-backend"), victims.dir()));
#ifndef _WIN32
    // Python servers of the application folder. On Windows the sweep knows them by the
    // interpreter's own file name, which no victim of a test may take.
    const std::string python = victims.unique("python3");
    swept.push_back(victims.start(python, app.path(), {"-m", "uvicorn", "main:app"}));
    spared.push_back(victims.start(python, victims.dir(), {"-m", "uvicorn", "main:app"}));
    spared.push_back(victims.start(python, app.path(), {"-m", "http.server"}));
#endif
    CapturedLines lines;

    stop_backend(slot, settings);

    const std::vector<SeenRequest> asked{{"POST /api/shutdown", "desktop-close", "the-runs-token"}};
    EXPECT_EQ(server.requests(), asked);
    EXPECT_FALSE(slot.process.has_value());
    EXPECT_FALSE(platform::process_running(recorded));
    for (Process& process : swept) {
        EXPECT_TRUE(ended(process));
    }
    for (Process& survivor : spared) {
        EXPECT_TRUE(platform::process_running(survivor.id()));
        (void)survivor.kill();
        (void)survivor.wait();
    }
    EXPECT_EQ(lines.output(), std::vector<std::string>{"[App] Backend arrêté"});
}

TEST_F(StopBackend, EmptySlotSendsNothing) {
    CapturedLines lines;
    stop_backend(slot, settings);
    EXPECT_EQ(lines.output(), std::vector<std::string>{"[App] Aucun backend suivi à arrêter"});
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(StopBackend, SecondCallFindsTheSlotEmpty) {
    slot.process = victims.start(settings.names.short_name, app.path());
    CapturedLines lines;
    stop_backend(slot, settings);
    stop_backend(slot, settings);
    EXPECT_EQ(lines.output(), (std::vector<std::string>{"[App] Backend arrêté",
                                                        "[App] Aucun backend suivi à arrêter"}));
    EXPECT_EQ(server.requests().size(), 1u);
}

// The request goes to the address the backend was verified on. Sent to "localhost", it would
// reach a listener on ::1 first, which takes the connection and never answers.
TEST_F(StopBackend, AListenerOnTheOtherLoopbackNeverTakesTheRequest) {
    const testing::BoundSocket silent("::1", true, server.port);
    if (silent.port() == 0) GTEST_SKIP() << "no IPv6 loopback here";
    slot.process = victims.start(settings.names.short_name, app.path());
    stop_backend(slot, settings);
    const std::vector<SeenRequest> asked{{"POST /api/shutdown", "desktop-close", "the-runs-token"}};
    EXPECT_EQ(server.requests(), asked);
}

TEST_F(StopBackend, CrashedBackendAndNoServerStillSweep) {
    Process crashed = victims.start(settings.names.short_name, app.path());
    (void)crashed.kill();
    slot.process = std::move(crashed);
    const testing::RefusingPort nothing;
    settings.endpoint.port = nothing.port();
    CapturedLines lines;
    stop_backend(slot, settings);
    EXPECT_EQ(lines.output(), std::vector<std::string>{"[App] Backend arrêté"});
}

// The grace is a longest wait: a backend that ends when asked is not waited for beyond that.
TEST_F(StopBackend, BackendThatEndsWhenAskedEndsTheWait) {
    slot.process = victims.start(settings.names.short_name, app.path());
    const platform::ProcessId backend = slot.process->id();
    const testing::ScriptedServer polite([backend](const testing::ReceivedRequest&) {
        (void)platform::kill_process_tree(backend);
        return testing::ScriptedReply{{testing::http_reply(200, "")}};
    });
    settings.endpoint.port = polite.port();
    settings.grace = std::chrono::minutes(10);
    CapturedLines lines;

    const auto started = std::chrono::steady_clock::now();
    stop_backend(slot, settings);

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(2));
    EXPECT_FALSE(platform::process_running(backend));
    EXPECT_EQ(lines.output(), std::vector<std::string>{"[App] Backend arrêté"});
}

// At the end of the user's session the request and the grace share the time left, the request
// taking most of it, and nothing is swept.
TEST(WithinSessionEnd, RequestAndGraceShareTheTimeLeft) {
    using std::chrono::milliseconds;
    const struct {
        milliseconds left;
        milliseconds request;
        milliseconds grace;
    } cases[] = {
        {milliseconds(3000), milliseconds(2000), milliseconds(500)},
        {milliseconds(1000), milliseconds(750), milliseconds(250)},
        {milliseconds(0), milliseconds(0), milliseconds(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left.count());
        const ShutdownSettings within = within_session_end({}, c.left);
        EXPECT_EQ(within.request_limit, c.request);
        EXPECT_EQ(within.grace, c.grace);
        EXPECT_FALSE(within.sweep);
    }
}

// A backend that takes the request and never answers, at the end of the session: the stop
// keeps to the time left, and leaves the sweep to the session's end.
TEST_F(StopBackend, AtTheSessionsEndTheStopKeepsToTheTimeLeft) {
    const testing::ScriptedServer silent(testing::ScriptedReply{{}, {}, true});
    settings.endpoint.port = silent.port();
    settings = within_session_end(settings, std::chrono::milliseconds(400));
    slot.process = victims.start(settings.names.short_name, app.path());
    const platform::ProcessId recorded = slot.process->id();
    Process left_over = victims.start(settings.names.short_name, victims.dir());
    CapturedLines lines;

    const auto started = std::chrono::steady_clock::now();
    stop_backend(slot, settings);

    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(silent.requests().size(), 1u);
    EXPECT_FALSE(platform::process_running(recorded));
    EXPECT_TRUE(platform::process_running(left_over.id()));
    (void)left_over.kill();
    (void)left_over.wait();
    EXPECT_EQ(lines.output(), std::vector<std::string>{"[App] Backend arrêté"});
}

}  // namespace
}  // namespace ordovan::main
