// The backend's owner: whether requests may go to the backend, and the stop that ends its
// supervision.
#include "main/backend_supervisor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/diagnostics.h"
#include "support/unused_port.h"

namespace ordovan::main {
namespace {

using namespace std::chrono_literals;

void record_running_backend(BackendSupervisor& supervisor) {
    BackendProcess& recorded = supervisor.process();
    std::scoped_lock lock(recorded.lock);
    recorded.process = platform::Process::start(
                           {.program = PROCESS_TEST_CHILD, .arguments = {"sleep-ms", "600000"}})
                           .value();
}

TEST(BackendSupervisor, RequestsGoOnlyToTheRecordedBackendWhileItRuns) {
    BackendSupervisor supervisor;
    EXPECT_FALSE(supervisor.answers());

    record_running_backend(supervisor);
    EXPECT_TRUE(supervisor.answers());
    EXPECT_TRUE(supervisor.request_checks().before_connecting().has_value());

    platform::ProcessId ended = 0;
    {
        BackendProcess& recorded = supervisor.process();
        std::scoped_lock lock(recorded.lock);
        ASSERT_TRUE(recorded.process->kill().has_value());
        ended = recorded.process->id();
    }
    while (platform::process_running(ended))
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(supervisor.answers());
}

// A quit stops the supervision first: the backend's end is no crash, and it is not started
// again, not even at the user's request.
TEST(BackendSupervisor, StoppingStandsDownThenStopsTheBackend) {
    BackendSupervisor supervisor;
    record_running_backend(supervisor);
    const testing::RefusingPort nobody_answers;
    ShutdownSettings settings;
    settings.endpoint.port = nobody_answers.port();
    settings.grace = 10ms;
    settings.sweep = false;
    platform::CapturedLines lines;

    supervisor.stop(settings);

    EXPECT_EQ(lines.output(), std::vector<std::string>{"[App] Backend arrêté"});
    EXPECT_FALSE(supervisor.answers());
    EXPECT_EQ(supervisor.request_restart().error(), "Ordovan se ferme");
    supervisor.stop(settings);
    EXPECT_EQ(lines.output().back(), "[App] Aucun backend suivi à arrêter");
}

}  // namespace
}  // namespace ordovan::main
