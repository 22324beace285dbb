#include "config/ui_state.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/diagnostics.h"
#include "support/temp_dir.h"

namespace ordovan::config {
namespace {

namespace fs = std::filesystem;
using platform::CapturedLines;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

class UiStateFile : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir / "Ordovan" / "ui_state.json";
};

TEST_F(UiStateFile, LenientReading) {
    struct Case {
        const char* name;
        std::string_view contents;
        UiState state;
    };
    const Case cases[] = {
        {"empty object", "{}", {}},
        {"all keys",
         R"({"minimize_on_close": true, "close_behavior_asked": true,
                         "close_behavior": "zone"})",
         {true, true, "zone"}},
        {"null behaviour",
         R"({"close_behavior": null, "minimize_on_close": true})",
         {true, false, std::nullopt}},
        {"unknown keys", R"({"close_behavior_asked": true, "theme": [1, 2]})", {false, true, {}}},
        {"behaviour as number", R"({"minimize_on_close": true, "close_behavior": 3})", {}},
        {"boolean as text", R"({"minimize_on_close": "true"})", {}},
        {"boolean null", R"({"minimize_on_close": null})", {}},
        {"key twice", R"({"minimize_on_close": true, "minimize_on_close": true})", {}},
        {"array", R"([true])", {}},
        {"not JSON", "minimize_on_close=true", {}},
        {"empty file", "", {}},
        {"not UTF-8", "{\"close_behavior\": \"z\xF4ne\"}", {}},
    };
    for (const Case& c : cases) {
        write_file(file, c.contents);
        EXPECT_EQ(load_ui_state(file), c.state) << c.name;
    }
    fs::remove(file);
    EXPECT_EQ(load_ui_state(file), UiState{});
    fs::create_directories(file);
    EXPECT_EQ(load_ui_state(file), UiState{});
}

TEST_F(UiStateFile, WrittenFormAlwaysHasTheThreeKeys) {
    ASSERT_TRUE(save_ui_state(file, UiState{}).has_value());
    EXPECT_EQ(read_file(file),
              "{\n  \"minimize_on_close\": false,\n  \"close_behavior_asked\": false,\n"
              "  \"close_behavior\": null\n}");
}

TEST_F(UiStateFile, EffectiveCloseBehaviour) {
    struct Case {
        std::string_view contents;
        std::string_view effective;
    };
    const Case cases[] = {
        {"{}", "quitter"},
        {R"({"minimize_on_close": true})", "zone"},
        {R"({"close_behavior": "quitter", "minimize_on_close": true})", "quitter"},
        {R"({"close_behavior": "zone", "minimize_on_close": false})", "zone"},
        {R"({"close_behavior": "ailleurs", "minimize_on_close": true})", "zone"},
        {R"({"close_behavior": "Zone", "minimize_on_close": false})", "quitter"},
    };
    for (const Case& c : cases) {
        write_file(file, c.contents);
        EXPECT_EQ(effective_close_behavior(file), c.effective) << c.contents;
        EXPECT_EQ(get_close_behavior(file), c.effective) << c.contents;
    }
}

TEST_F(UiStateFile, NoFileAnswersTheDefaults) {
    EXPECT_EQ(get_close_behavior(file), "quitter");
    EXPECT_FALSE(get_minimize_to_tray(file));
    EXPECT_FALSE(get_close_behavior_asked(file));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(UiStateFile, SetCloseBehaviourNormalises) {
    struct Case {
        std::string_view mode, stored;
    };
    for (const Case& c : {Case{"zone", "zone"}, Case{"ZONE", "quitter"}, Case{"", "quitter"},
                          Case{"quitter", "quitter"}, Case{"tray", "quitter"}}) {
        ASSERT_TRUE(set_close_behavior_asked(file, true).has_value());
        CapturedLines lines;
        EXPECT_EQ(set_close_behavior(file, c.mode).value(), c.stored);
        EXPECT_EQ(load_ui_state(file), (UiState{c.stored == "zone", true, std::string(c.stored)}));
        EXPECT_EQ(lines.output(), std::vector<std::string>{"[App] Comportement a la fermeture : " +
                                                           std::string(c.stored)});
    }
}

TEST_F(UiStateFile, SettersChangeOnlyTheirField) {
    ASSERT_TRUE(set_close_behavior(file, "quitter").has_value());
    ASSERT_TRUE(set_minimize_to_tray(file, true).has_value());
    EXPECT_TRUE(get_minimize_to_tray(file));
    EXPECT_EQ(get_close_behavior(file), "quitter");

    ASSERT_TRUE(set_close_behavior_asked(file, true).has_value());
    EXPECT_TRUE(get_close_behavior_asked(file));
    ASSERT_TRUE(reset_close_behavior_asked(file).has_value());
    EXPECT_EQ(load_ui_state(file), (UiState{true, false, "quitter"}));
}

TEST_F(UiStateFile, SetterReplacesADamagedFile) {
    write_file(file, R"({"minimize_on_close": "yes", "close_behavior": "zone"})");
    ASSERT_TRUE(set_close_behavior_asked(file, true).has_value());
    EXPECT_EQ(load_ui_state(file), (UiState{false, true, std::nullopt}));
}

TEST_F(UiStateFile, SetterFailureIsTheSystemTextAndPrintsNothing) {
    fs::create_directories(file / "inside");
    CapturedLines lines;
    auto saved = set_close_behavior(file, "zone");
    ASSERT_FALSE(saved.has_value());
    EXPECT_FALSE(saved.error().empty());
    EXPECT_TRUE(lines.output().empty());
    EXPECT_FALSE(set_minimize_to_tray(file, true).has_value());
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

}  // namespace
}  // namespace ordovan::config
