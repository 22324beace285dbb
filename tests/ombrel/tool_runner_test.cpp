// The tool runner: its environment, its streams, its working folder, its errors, and the run
// registry entries it keeps while it waits.
#include "ombrel/tool_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "ombrel/text.h"
#include "ombrel_fixture.h"
#include "platform/paths.h"

namespace ordovan::ombrel::testing {
namespace {

using namespace std::chrono_literals;

const fs::path child = PROCESS_TEST_CHILD;

using ToolRunner = OmbrelTest;

TEST_F(ToolRunner, TheEngineVariableIsNeverPassedOn) {
    environment().set("OMBREL_ENGINE", std::string("nexus"));
    environment().set("ORDOVAN_TEST_KEPT", std::string("kept"));
    const auto run =
        run_tool(child, {"print-env", "OMBREL_ENGINE", "ORDOVAN_TEST_KEPT"}, temp(), 0);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->standard_output, "OMBREL_ENGINE unset\nORDOVAN_TEST_KEPT=kept\n");
}

TEST_F(ToolRunner, CapturesBothStreamsAsTextAndTheExitCodeInTheWorkingFolder) {
    const auto streams = run_tool(child, {"streams", "sortie \xFF", "journal \xC3"}, temp(), 0);
    ASSERT_TRUE(streams) << streams.error();
    EXPECT_EQ(streams->standard_output, "sortie \xEF\xBF\xBD");
    EXPECT_EQ(streams->standard_error, "journal \xEF\xBF\xBD");
    EXPECT_EQ(streams->exit_code, 0);

    const auto folder = run_tool(child, {"pwd"}, temp(), 0);
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(fs::canonical(platform::path_from_utf8(folder->standard_output)),
              fs::canonical(temp()));

    const auto failing = run_tool(child, {"exit", "42"}, temp(), 0);
    ASSERT_TRUE(failing) << failing.error();
    EXPECT_EQ(failing->exit_code, 42);
}

TEST_F(ToolRunner, AToolThatCannotStart) {
    const auto run = run_tool(place("missing") / "ombrel", {"--version"}, temp(), 0);
    ASSERT_FALSE(run);
    EXPECT_TRUE(run.error().starts_with("Lancement d'OMBREL impossible : ")) << run.error();

    const auto bare = run_tool("ombrel-nowhere", {"--version"}, temp(), 0);
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error(),
              "Lancement d'OMBREL impossible : ombrel-nowhere est introuvable sur le PATH");
}

// Windows runs a .bat or .cmd file through cmd.exe, however it is named.
TEST(ToolFile, CommandFilesAreRefused) {
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"ombrel.exe", false},
        {"ombrel", false},
        {"ombrel.cmd.exe", false},
        {"ombrel.batch", false},
        {"bat", false},
        {"ombrel.bat", true},
        {"OMBREL.CMD", true},
        {"ombrel.Bat", true},
        {"ombrel.cmd.", true},
        {"ombrel.bat . .", true},
        {"ombrel.bat:stream", true},
        {"ombrel.cmd::$DATA", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_tool_file(fs::path("tools") / c.name).has_value(), !c.refused);
    }
}

TEST_F(ToolRunner, ACommandFileNeverRuns) {
    const fs::path script = place("tools") / "ombrel.cmd";
    make_file(script);
    const auto run = run_tool(script, {"--version"}, temp(), 0);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), "Lancement d'OMBREL impossible : " + path_text(script) +
                               " est un fichier de commandes (.bat, .cmd), que Windows lancerait "
                               "par cmd.exe");
}

// Waits until the registry lists `count` processes of the token.
bool wait_for_entries(const RunRegistry& registry, RunToken token, std::size_t count) {
    for (int attempt = 0; attempt < 3000; ++attempt) {
        if (registry.processes_of(token).size() == count) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_F(ToolRunner, ARunIsRegisteredUnderItsTokenWhileItIsWaitedFor) {
    RunRegistry registry;
    // Another run of the same token: its pair goes when this run ends.
    registry.add(7, 123456);
    registry.add(8, 654321);
    auto run = std::async(std::launch::async, [&] {
        return run_tool(child, {"sleep-ms", "300"}, temp(), 7, registry);
    });
    ASSERT_TRUE(wait_for_entries(registry, 7, 2));
    const auto processes = registry.processes_of(7);
    EXPECT_EQ(processes.front(), 123456);
    EXPECT_TRUE(platform::process_running(processes.back()));

    const auto finished = run.get();
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_TRUE(registry.processes_of(7).empty());
    EXPECT_EQ(registry.processes_of(8), std::vector<platform::ProcessId>{654321});
}

TEST_F(ToolRunner, TokenZeroIsNeverRegistered) {
    RunRegistry registry;
    auto run = std::async(std::launch::async, [&] {
        return run_tool(child, {"sleep-ms", "200"}, temp(), 0, registry);
    });
    while (run.wait_for(5ms) != std::future_status::ready) {
        EXPECT_TRUE(registry.processes_of(0).empty());
    }
    EXPECT_TRUE(run.get());
}

}  // namespace
}  // namespace ordovan::ombrel::testing
