#include "platform/user_namespaces.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace ordovan::platform {
namespace {

#ifndef _WIN32

constexpr std::string_view probe_variable = "ORDOVAN_USER_NAMESPACES_PROBE_FILE";

// Run as a child by the test below, in the world it prepared: what the check finds.
TEST(UserNamespaces, Probe) {
    const auto file = environment_variable(probe_variable);
    if (!file) GTEST_SKIP();
    const auto available = user_namespaces_available();
    testing::write_file(*file, available ? "available" : "refused: " + available.error());
}

// A world of its own (a user namespace made by `unshare`), where the number of user namespaces
// allowed can be set: the number the system has, or none.
TEST(UserNamespaces, TheCheckFindsWhatTheSystemAllows) {
    struct Case {
        const char* limit;
        std::string found;
    };
    const Case cases[] = {
        {"", "available"},
        {"echo 0 >/proc/sys/user/max_user_namespaces && ", "refused: No space left on device"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        const std::string file = path_to_utf8(dir / "found");
        auto world = Process::start({
            .program = "unshare",
            .arguments = {"--user", "--map-root-user", "/bin/sh", "-c",
                          std::string(c.limit) + "exec \"$0\" --gtest_filter=UserNamespaces.Probe",
                          path_to_utf8(executable_path().value())},
            .set_environment = {{std::string(probe_variable), file}},
            .output = OutputMode::capture,
        });
        ASSERT_TRUE(world.has_value()) << world.error();
        const auto ended = world->wait_with_output();
        ASSERT_TRUE(ended.has_value()) << ended.error();
        if (ended->exit_code != 0 && !std::filesystem::exists(dir / "found")) {
            GTEST_SKIP() << "no user namespace for the test's world: " << ended->standard_error;
        }
        EXPECT_EQ(testing::read_file(dir / "found"), c.found) << c.limit;
    }
}

#else

TEST(UserNamespaces, NothingIsMissingOnWindows) {
    EXPECT_TRUE(user_namespaces_available().has_value());
}

#endif

}  // namespace
}  // namespace ordovan::platform
