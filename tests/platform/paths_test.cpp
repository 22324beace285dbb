#include "platform/paths.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/scoped_environment.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

TEST(UserDataFolders, VariablesThenXdgThenHome) {
    struct Case {
        std::optional<std::string> localappdata, appdata, xdg_data, xdg_config, home;
        std::optional<std::string> expected_local, expected_roaming;
    };
    std::vector<Case> cases = {
        {"/l", "/r", "/xd", "/xc", "/h", "/l", "/r"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
    };
#ifndef _WIN32  // the XDG folders stand in for the Windows ones
    cases.insert(cases.end(),
                 {
                     {std::nullopt, std::nullopt, "/xd", "/xc", "/h", "/xd", "/xc"},
                     {std::nullopt, std::nullopt, "", "", "/h", "/h/.local/share", "/h/.config"},
                     {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/h",
                      "/h/.local/share", "/h/.config"},
                 });
#endif
    for (const Case& c : cases) {
        ScopedEnvironment environment;
        const std::pair<const char*, const std::optional<std::string>*> variables[] = {
            {"LOCALAPPDATA", &c.localappdata},
            {"APPDATA", &c.appdata},
            {"XDG_DATA_HOME", &c.xdg_data},
            {"XDG_CONFIG_HOME", &c.xdg_config},
            {"HOME", &c.home},
        };
        for (const auto& [name, value] : variables) {
            if (*value) {
                environment.set(name, **value);
            } else {
                environment.unset(name);
            }
        }
        auto as_text = [](const std::optional<fs::path>& path) -> std::optional<std::string> {
            if (!path) return std::nullopt;
            return path->string();
        };
        EXPECT_EQ(as_text(local_app_data_dir()), c.expected_local);
        EXPECT_EQ(as_text(roaming_app_data_dir()), c.expected_roaming);
        EXPECT_EQ(as_text(user_data_dir()),
                  c.expected_local ? c.expected_local : c.expected_roaming);
    }
}

TEST(ExecutablePath, IsThisTestProgram) {
    auto path = executable_path();
    ASSERT_TRUE(path.has_value()) << path.error();
#ifdef _WIN32
    EXPECT_EQ(path->filename(), "platform_tests.exe");
#else
    EXPECT_EQ(path->filename(), "platform_tests");
#endif
    EXPECT_EQ(executable_folder(), path->parent_path());
}

TEST(Utf8Paths, RoundTrip) {
    const std::string text = "dossier/\xC3\xA9t\xC3\xA9";
    EXPECT_EQ(path_to_utf8(path_from_utf8(text)), text);
}

}  // namespace
}  // namespace ordovan::platform
