// Tests of the menu's page commands through the command registry: the module conditions, and
// the check marks of the panel items in the calling window's menu bar.
#include "menu/menu_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_registry.h"
#include "platform/diagnostics.h"
#include "support/recording_shell.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace ordovan::menu {
namespace {

namespace fs = std::filesystem;
using platform::Json;
using testing::RecordingShell;
using testing::RecordingWindow;

struct Answer {
    bool ok = false;
    std::string payload;  // compact JSON when ok, the error text otherwise
    bool operator==(const Answer&) const = default;
};

class MenuCommands : public ::testing::Test {
protected:
    testing::IsolatedUserFolders folders;
    testing::TempDir program;  // no first-launch file
    platform::CapturedLines lines;
    RecordingShell shell;
    std::shared_ptr<RecordingWindow> main = open("main");
    commands::AppState state{commands::SecurityToken::generate().value(), {}};
    editions::EditionManifest edition = editions::default_edition();
    config::ConfigStores stores{folders.local() / "Ordovan" / "config.json", "Software\\Ordovan",
                                program.path()};

    std::shared_ptr<RecordingWindow> open(const char* label) {
        shell::WindowSpec spec;
        spec.label = label;
        shell.create_window(spec).value();
        return shell.recording_window(label);
    }

    // Immediate commands answer before dispatch returns.
    Answer call(const char* name, const char* arguments, const char* window = "main") {
        std::optional<Answer> answer;
        commands::dispatch_command(
            {shell, state, stores, folders.local() / "Ordovan" / "ui_state.json", edition},
            {name, Json::parse(arguments), window}, shell::Reply([&](bool ok, std::string payload) {
                EXPECT_FALSE(answer) << "answered twice";
                answer = Answer{ok, std::move(payload)};
            }));
        EXPECT_TRUE(answer) << name << " did not answer";
        return answer.value_or(Answer{});
    }

    void store_language(const char* language) {
        ASSERT_TRUE(config::save_config(stores, {language, "standard"}).has_value());
    }
};

Answer resolved(std::string json) {
    return {true, std::move(json)};
}

TEST_F(MenuCommands, ConditionsAnswerTheModuleTestForEachNameOnce) {
    EXPECT_EQ(call("menu_conditions", R"({"modules": ["ombrel", "nexus_basic"]})"),
              resolved(R"({"modules":{"ombrel":true,"nexus_basic":true}})"));
    EXPECT_EQ(call("menu_conditions", R"({"modules": []})"), resolved(R"({"modules":{}})"));

    edition.modules = std::vector<std::string>{"ombrel"};
    edition.modules_embarques = std::vector<std::string>{"plugins"};
    EXPECT_EQ(call("menu_conditions",
                   R"({"modules": ["ombrel", "OMBREL", "plugins", "multi_user", "ombrel"]})"),
              resolved(R"({"modules":{"ombrel":true,"OMBREL":false,"plugins":true,)"
                       R"("multi_user":false}})"));
}

TEST_F(MenuCommands, ArgumentsThatAreNotAListOfNamesAreRefused) {
    EXPECT_EQ(call("menu_conditions", "{}"),
              (Answer{false, "command menu_conditions missing required key modules"}));
    EXPECT_FALSE(call("menu_conditions", R"({"modules": "ombrel"})").ok);
    EXPECT_FALSE(call("sync_panel_checks", R"({"ouverts": [1]})").ok);
    EXPECT_EQ(call("sync_panel_checks", "{}"),
              (Answer{false, "command sync_panel_checks missing required key ouverts"}));
    EXPECT_TRUE(main->actions().empty());
}

// The six panel items, in the order they are retitled.
std::vector<std::string> retitled(const std::vector<std::string>& titles) {
    const char* ids[] = {"view_panel_files", "view_panel_journal",  "view_panel_history",
                         "view_panel_db",    "view_panel_problems", "view_panel_inspector"};
    std::vector<std::string> actions;
    for (std::size_t at = 0; at < titles.size(); ++at) {
        actions.push_back(std::string("menu:") + ids[at] + ":" + titles[at]);
    }
    return actions;
}

TEST_F(MenuCommands, PanelChecksMarkTheOpenPanelsInTheStoredLanguage) {
    store_language("en");
    EXPECT_EQ(call("sync_panel_checks", R"({"ouverts": ["view_panel_files"]})"), resolved("null"));
    EXPECT_EQ(main->actions(),
              retitled({"✓  Files", "    Journal", "    Sample history", "    Database browser",
                        "    Problems", "    Kernel inspector"}));
}

TEST_F(MenuCommands, PanelChecksIgnoreIdsThatAreNotPanelItems) {
    store_language("fr");
    EXPECT_EQ(call("sync_panel_checks",
                   R"({"ouverts": ["view_panel_pick", "VIEW_PANEL_FILES", "inconnu", ""]})"),
              resolved("null"));
    const std::vector<std::string> closed =
        retitled({"    Fichiers", "    Journal", "    Historique des échantillons",
                  "    Explorateur de base", "    Problèmes", "    Inspecteur du noyau"});
    EXPECT_EQ(main->actions(), closed);

    // Every open one is marked; an empty list takes every mark away again.
    EXPECT_EQ(call("sync_panel_checks",
                   R"({"ouverts": ["view_panel_inspector", "view_panel_db", "view_panel_files"]})"),
              resolved("null"));
    EXPECT_EQ(main->menu_item_texts.at("view_panel_files"), "✓  Fichiers");
    EXPECT_EQ(main->menu_item_texts.at("view_panel_db"), "✓  Explorateur de base");
    EXPECT_EQ(main->menu_item_texts.at("view_panel_inspector"), "✓  Inspecteur du noyau");
    EXPECT_EQ(main->menu_item_texts.at("view_panel_journal"), "    Journal");
    EXPECT_EQ(call("sync_panel_checks", R"({"ouverts": []})"), resolved("null"));
    const auto actions = main->actions();
    EXPECT_EQ(std::vector<std::string>(actions.end() - 6, actions.end()), closed);
}

TEST_F(MenuCommands, PanelChecksTakeANewLanguageAtTheirNextCall) {
    EXPECT_EQ(call("sync_panel_checks", R"({"ouverts": ["view_panel_journal"]})"),
              resolved("null"));
    EXPECT_EQ(main->menu_item_texts.at("view_panel_files"), "    Fichiers");
    EXPECT_EQ(main->menu_item_texts.at("view_panel_journal"), "✓  Journal");

    EXPECT_EQ(call("set_app_language", R"({"language": "en"})"), resolved(R"("en")"));
    EXPECT_EQ(call("sync_panel_checks", R"({"ouverts": ["view_panel_history"]})"),
              resolved("null"));
    EXPECT_EQ(main->menu_item_texts.at("view_panel_files"), "    Files");
    EXPECT_EQ(main->menu_item_texts.at("view_panel_history"), "✓  Sample history");
    EXPECT_EQ(main->menu_item_texts.at("view_panel_journal"), "    Journal");
    EXPECT_EQ(main->menu_item_texts.size(), 6u) << "an item other than the six was retitled";
}

TEST_F(MenuCommands, PanelChecksRetitleTheCallingWindowOnly) {
    auto panel = open("panneau-2");
    EXPECT_EQ(call("sync_panel_checks", R"({"ouverts": ["view_panel_db"]})", "panneau-2"),
              resolved("null"));
    EXPECT_EQ(panel->menu_item_texts.at("view_panel_db"), "✓  Explorateur de base");
    EXPECT_TRUE(main->actions().empty());
}

TEST_F(MenuCommands, PanelChecksStillAnswerNullWhenTheWindowCannotBeRetitled) {
    main->fail_with = "no menu item";
    EXPECT_EQ(call("sync_panel_checks", R"({"ouverts": ["view_panel_files"]})"), resolved("null"));
    EXPECT_EQ(call("sync_panel_checks", R"({"ouverts": []})", "panneau-3"), resolved("null"));
    EXPECT_TRUE(lines.error().empty());
}

}  // namespace
}  // namespace ordovan::menu
