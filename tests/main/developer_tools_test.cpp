#include "main/developer_tools.h"

#include <gtest/gtest.h>

namespace ordovan::main {
namespace {

TEST(DeveloperTools, OnlyWhenAskedForAtLaunch) {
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
        EXPECT_EQ(developer_tools_requested(c.arguments, c.variable), c.on)
            << testing::PrintToString(c.arguments) << " " << c.variable.value_or("(unset)");
    }
}

}  // namespace
}  // namespace ordovan::main
