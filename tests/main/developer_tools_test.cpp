#include "main/developer_tools.h"

#include <gtest/gtest.h>

#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "support/scoped_environment.h"

namespace ordovan::main {
namespace {

TEST(DeveloperTools, OnlyWhenAskedForAtLaunchAndSaidSo) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> variable;
        bool on;
    };
    const Case cases[] = {
        {{}, std::nullopt, false},
        {{"--devtools"}, std::nullopt, true},
        {{"--autre", "--devtools"}, std::nullopt, true},
        {{"--devtools=1"}, std::nullopt, false},
        {{"devtools"}, std::nullopt, false},
        {{}, "1", true},
        {{}, "0", false},
        {{}, "", false},
        {{}, "true", false},
        {{"--devtools"}, "0", true},
    };
    for (const Case& c : cases) {
        const platform::CapturedLines lines;
        EXPECT_EQ(developer_tools_requested(c.arguments, c.variable), c.on)
            << ::testing::PrintToString(c.arguments) << " " << c.variable.value_or("(unset)");
        // Whoever runs the shell sees that its pages can be inspected.
        EXPECT_EQ(lines.output().size(), c.on ? 1u : 0u);
    }
}

TEST(RemoteDebugging, TheSwitchesAndTheVariableGoWithoutDeveloperTools) {
    testing::ScopedEnvironment environment;
    environment.set("QTWEBENGINE_REMOTE_DEBUGGING", std::string("0.0.0.0:9222"));
    environment.set("QTWEBENGINE_CHROMIUM_FLAGS",
                    std::string(R"("--host-resolver-rules=MAP localhost 127.0.0.1" )"
                                R"(--remote-debugging-port=9333 --num-raster-threads=2 )"
                                R"("--remote-debugging-address=0.0.0.0")"));
    environment.unset("ORDOVAN_DEVTOOLS");
    const platform::CapturedLines lines;
    const std::vector<std::string> kept = refuse_remote_debugging(
        {"ordovan", "--remote-debugging-port=9222", "--remote-debugging-pipe", "--autre"});

    EXPECT_EQ(kept, (std::vector<std::string>{"ordovan", "--autre"}));
    EXPECT_EQ(platform::environment_variable("QTWEBENGINE_REMOTE_DEBUGGING"), "");
    EXPECT_EQ(platform::environment_variable("QTWEBENGINE_CHROMIUM_FLAGS"),
              R"("--host-resolver-rules=MAP localhost 127.0.0.1" --num-raster-threads=2)");
    EXPECT_EQ(lines.output(),
              std::vector<std::string>{
                  "[App] Débogage distant refusé sans --devtools : --remote-debugging-port=9222, "
                  "--remote-debugging-pipe, QTWEBENGINE_CHROMIUM_FLAGS, "
                  "QTWEBENGINE_REMOTE_DEBUGGING"});
}

TEST(RemoteDebugging, StaysWithDeveloperToolsAndNothingIsSaidWhenNoneIsAsked) {
    testing::ScopedEnvironment environment;
    environment.set("QTWEBENGINE_REMOTE_DEBUGGING", std::string("9222"));
    const std::vector<std::string> asked{"ordovan", "--devtools", "--remote-debugging-port=1"};
    {
        const platform::CapturedLines lines;
        EXPECT_EQ(refuse_remote_debugging(asked), asked);
        EXPECT_EQ(platform::environment_variable("QTWEBENGINE_REMOTE_DEBUGGING"), "9222");
        EXPECT_TRUE(lines.output().empty());
    }
    environment.unset("QTWEBENGINE_REMOTE_DEBUGGING");
    environment.unset("QTWEBENGINE_CHROMIUM_FLAGS");
    const platform::CapturedLines lines;
    EXPECT_EQ(refuse_remote_debugging({"ordovan"}), std::vector<std::string>{"ordovan"});
    EXPECT_TRUE(lines.output().empty());
}

}  // namespace
}  // namespace ordovan::main
