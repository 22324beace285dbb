#include "main/developer_tools.h"

#include <gtest/gtest.h>

#include "platform/diagnostics.h"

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
            << testing::PrintToString(c.arguments) << " " << c.variable.value_or("(unset)");
        // Whoever runs the shell sees that its pages can be inspected.
        EXPECT_EQ(lines.output().size(), c.on ? 1u : 0u);
    }
}

}  // namespace
}  // namespace ordovan::main
