#include "main/backend_output.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/diagnostics.h"

namespace ordovan::main {
namespace {

using platform::Stream;

TEST(LastLines, TheLastOnesInOrderWhoeverAdds) {
    LastLines last(3);
    EXPECT_EQ(last.lines(), std::vector<std::string>{});
    for (const char* line : {"a", "b", "c", "d", "e"})
        last.add(line);
    EXPECT_EQ(last.lines(), (std::vector<std::string>{"c", "d", "e"}));

    {
        std::vector<std::jthread> writers;
        for (int writer = 0; writer < 4; ++writer) {
            writers.emplace_back([&last] {
                for (int line = 0; line < 1000; ++line)
                    last.add("line");
            });
        }
        for (int read = 0; read < 1000; ++read)
            EXPECT_LE(last.lines().size(), 3u);
    }
    EXPECT_EQ(last.lines(), (std::vector<std::string>{"line", "line", "line"}));
}

TEST(BackendOutput, LinesArePassedThroughAndKeptWithTheTokenHidden) {
    platform::CapturedLines printed;
    const auto handler = backend_output_handler("T0k3nT0k3n");
    handler({Stream::output, "INFO: token T0k3nT0k3n in use", false});
    // A line cut short may end with the start of the token.
    handler({Stream::error, "ERROR: bad token T0k3n", true});

    EXPECT_EQ(printed.output(), std::vector<std::string>{"INFO: token ******** in use"});
    EXPECT_EQ(printed.error(), std::vector<std::string>{"ERROR: bad token ********"});
    const std::vector<std::string> last = last_backend_lines();
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2], "INFO: token ******** in use");
    EXPECT_EQ(last.back(), "ERROR: bad token ********");
}

}  // namespace
}  // namespace ordovan::main
