#include "main/engine_sandbox.h"

#include <gtest/gtest.h>

namespace ordovan::main {
namespace {

TEST(ReducedSandboxLine, OnlyWhenTheSystemRefusesAndNobodyTurnedItOff) {
    struct Case {
        const char* name;
        EngineSandboxSettings settings;
        // Turned off on purpose (as root, say): the engine's own line is enough, and the system
        // is not even tried.
        bool turned_off;
    };
    const Case cases[] = {
        {"the shell's switches", {{}, "\"--host-resolver-rules=MAP localhost 127.0.0.1\""}, false},
        {"no switches", {}, false},
        {"variable set", {"1", {}}, true},
        {"variable set empty", {"", {}}, true},
        {"switch", {{}, "--foo --no-sandbox"}, true},
        {"quoted switch", {{}, "\"--disable-namespace-sandbox\" --foo"}, true},
        {"a switch that only looks alike", {{}, "--no-sandbox-for-real"}, false},
        // Inside a quoted switch, as the engine reads it: part of that switch's value.
        {"a word of a quoted switch", {{}, "\"--x=a --no-sandbox b\""}, false},
    };
    for (const Case& c : cases) {
        for (const bool refused : {false, true}) {
            int tries = 0;
            const auto line =
                reduced_sandbox_line(c.settings, [&]() -> std::expected<void, std::string> {
                    ++tries;
                    if (refused) return std::unexpected("Operation not permitted");
                    return {};
                });
            EXPECT_EQ(tries, c.turned_off ? 0 : 1) << c.name;
            if (refused && !c.turned_off) {
                EXPECT_EQ(line,
                          "[Security] Bac à sable du moteur web réduit : le système refuse "
                          "les espaces de noms utilisateur (Operation not permitted) ; les "
                          "pages ne tournent que sous le filtre seccomp-bpf")
                    << c.name;
            } else {
                EXPECT_EQ(line, std::nullopt) << c.name << (refused ? ", refused" : "");
            }
        }
    }
}

}  // namespace
}  // namespace ordovan::main
