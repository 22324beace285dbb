// Tests of menu clicks: the dispatch table against the menu bar, and what a click prints,
// evaluates and ends.
#include "menu/menu_dispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "menu/main_menu.h"
#include "platform/diagnostics.h"
#include "support/recording_shell.h"

namespace ordovan::menu {
namespace {

using platform::CapturedLines;
using testing::RecordingShell;
using testing::RecordingWindow;

std::set<std::string> bar_item_ids() {
    std::set<std::string> ids;
    auto walk = [&](auto& self, const std::vector<shell::MenuEntry>& entries) -> void {
        for (const shell::MenuEntry& entry : entries) {
            if (entry.kind == shell::MenuEntry::Kind::item) ids.insert(entry.id);
            self(self, entry.entries);
        }
    };
    walk(walk, build_main_menu("fr", [](std::string_view) { return true; }));
    return ids;
}

const MenuCommand& command(std::string_view id) {
    for (const MenuCommand& row : menu_commands()) {
        if (row.id == id) return row;
    }
    throw std::runtime_error("no row " + std::string(id));
}

TEST(MenuDispatchTable, OneRowForEachItemOfTheBar) {
    std::set<std::string> rows;
    for (const MenuCommand& row : menu_commands()) {
        EXPECT_TRUE(rows.insert(std::string(row.id)).second) << "twice: " << row.id;
    }
    EXPECT_EQ(menu_commands().size(), 158u);
    EXPECT_EQ(rows, bar_item_ids());
}

TEST(MenuDispatchTable, KindsOfRowsAndRowsWithoutALine) {
    std::map<MenuAction, int> kinds;
    std::set<std::string> silent;
    for (const MenuCommand& row : menu_commands()) {
        ++kinds[row.action];
        if (row.log_line.empty()) {
            silent.insert(std::string(row.id));
        } else {
            EXPECT_TRUE(row.log_line.starts_with("Menu: ")) << row.id;
        }
        // Each kind of row fills only its own field.
        EXPECT_TRUE(row.method.empty() || row.action == MenuAction::page_handler) << row.id;
        EXPECT_EQ(row.script.empty(), row.action != MenuAction::page_script) << row.id;
    }
    EXPECT_EQ(kinds[MenuAction::page_handler], 126);
    EXPECT_EQ(kinds[MenuAction::page_script], 31);
    EXPECT_EQ(kinds[MenuAction::quit], 1);
    EXPECT_EQ(command("quit").action, MenuAction::quit);

    const std::set<std::string> expected_silent = {"view_panel_files",
                                                   "view_panel_journal",
                                                   "view_panel_db",
                                                   "view_panel_problems",
                                                   "view_panel_history",
                                                   "view_panel_pick",
                                                   "view_layouts",
                                                   "view_layout_reset",
                                                   "view_command_palette",
                                                   "view_panel_inspector",
                                                   "auto_cockpit",
                                                   "auto_panel",
                                                   "auto_new",
                                                   "auto_run",
                                                   "auto_simulate",
                                                   "auto_runs",
                                                   "auto_alerts",
                                                   "auto_import",
                                                   "auto_cancel"};
    EXPECT_EQ(silent, expected_silent);
}

TEST(MenuDispatchTable, HandlerNamesAreTheIdInLowerCamelCaseExceptNineteen) {
    const std::map<std::string, std::string> own_names = {
        {"file_explorer", "toggleFileExplorer"},
        {"import_csv", "importCSV"},
        {"layouts", "manageLayouts"},
        {"auto_cockpit", "automationCockpit"},
        {"auto_panel", "automationPanel"},
        {"auto_new", "automationNew"},
        {"auto_run", "automationRun"},
        {"auto_simulate", "automationSimulate"},
        {"auto_runs", "automationRuns"},
        {"auto_alerts", "automationAlerts"},
        {"auto_import", "automationImport"},
        {"auto_cancel", "automationCancel"},
        {"python_editor", "openPythonScriptEditor"},
        {"community_browse", "openCommunityDatabase"},
        {"community_export", "exportCommunityDatabase"},
        {"community_manage", "manageCommunityDatabase"},
        {"license", "usageLicense"},
        {"ordf_export_ordf", "ordfExport"},
        {"ordf_import_ordf", "ordfImport"},
    };
    std::map<std::string, std::string> named;
    for (const MenuCommand& row : menu_commands()) {
        if (!row.method.empty()) named.emplace(row.id, row.method);
    }
    EXPECT_EQ(named, own_names);

    struct Case {
        const char* id;
        const char* script;
    };
    const Case cases[] = {
        {"open", "if (window.menuHandlers) window.menuHandlers.open()"},
        {"open_recent", "if (window.menuHandlers) window.menuHandlers.openRecent()"},
        {"verify_reference_databases",
         "if (window.menuHandlers) window.menuHandlers.verifyReferenceDatabases()"},
        {"import_csv", "if (window.menuHandlers) window.menuHandlers.importCSV()"},
        {"ordf_export_ordf", "if (window.menuHandlers) window.menuHandlers.ordfExport()"},
        {"auto_cancel", "if (window.menuHandlers) window.menuHandlers.automationCancel()"},
        {"nexus", "window.location.href = '/advanced_analysis'"},
        {"logout", "if (window.userMenuHandlers?.logout) window.userMenuHandlers.logout();"},
        {"quit", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_script(command(c.id)), c.script) << c.id;
}

TEST(MenuDispatchTable, LowerCamelCase) {
    struct Case {
        const char* id;
        const char* method;
    };
    for (const Case& c :
         {Case{"save", "save"}, Case{"open_recent", "openRecent"},
          Case{"view_panel_db", "viewPanelDb"}, Case{"ordf_export_ordf", "ordfExportOrdf"},
          Case{"stats_crm", "statsCrm"}, Case{"_x_y", "xY"}, Case{"", ""}}) {
        EXPECT_EQ(lower_camel_case(c.id), c.method) << c.id;
    }
}

class MenuClick : public ::testing::Test {
protected:
    RecordingShell shell;
    std::shared_ptr<RecordingWindow> main = open("main");
    CapturedLines lines;

    std::shared_ptr<RecordingWindow> open(const char* label) {
        shell::WindowSpec spec;
        spec.label = label;
        shell.create_window(spec).value();
        return shell.recording_window(label);
    }
};

TEST_F(MenuClick, PrintsTheLineThenEvaluatesTheScriptInThatWindow) {
    struct Case {
        const char* id;
        std::vector<std::string> output;
        std::string script;
    };
    const Case cases[] = {
        {"save", {"Menu: Sauvegarder"}, "if (window.menuHandlers) window.menuHandlers.save()"},
        {"view_panel_files",
         {},
         "if (window.Ordovan) window.Ordovan.commands.execute('core.fichiers.toggle')"},
        {"export_project",
         {"Menu: Exporter projet (.ordp)"},
         "if (window.projectMenu && window.projectMenu.hasProject) "
         "window.projectMenu.exportProject(); else showNotification('Aucun projet actif', "
         "'warning');"},
        {"ombrel_run",
         {"Menu: Exécuter le modèle OMBREL"},
         "if (window.menuHandlers) window.menuHandlers.ombrelRun()"},
        {"auto_run", {}, "if (window.menuHandlers) window.menuHandlers.automationRun()"},
    };
    for (const Case& c : cases) {
        CapturedLines click_lines;
        const auto before = main->actions().size();
        EXPECT_FALSE(dispatch_menu_click(*main, c.id)) << c.id;
        EXPECT_EQ(click_lines.output(), c.output) << c.id;
        EXPECT_TRUE(click_lines.error().empty());
        const auto actions = main->actions();
        ASSERT_EQ(actions.size(), before + 1) << c.id;
        EXPECT_EQ(actions.back(), "eval:" + c.script);
    }
}

TEST_F(MenuClick, GoesToTheClickedWindowOnly) {
    auto panel = open("panneau-1");
    dispatch_menu_click(*panel, "zoom_in");
    EXPECT_EQ(panel->actions(), std::vector<std::string>{
                                    "eval:if (window.menuHandlers) window.menuHandlers.zoomIn()"});
    EXPECT_TRUE(main->actions().empty());
}

TEST_F(MenuClick, UnknownIdsDoNothing) {
    for (const char* id : {"Save", "save ", " save", "", "plateau_quitter", "menu_file",
                           "open_object", "from_csv", "cut", "QUIT"}) {
        EXPECT_FALSE(dispatch_menu_click(*main, id)) << id;
    }
    EXPECT_TRUE(main->actions().empty());
    EXPECT_TRUE(lines.output().empty());
    EXPECT_TRUE(lines.error().empty());
}

TEST_F(MenuClick, AScriptThePageRefusesIsIgnored) {
    main->fail_with = "page gone";
    dispatch_menu_click(*main, "undo");
    EXPECT_EQ(lines.output(), std::vector<std::string>{"Menu: Annuler"});
    EXPECT_TRUE(lines.error().empty());
}

// Ending the process, the backend stopped first, is the caller's.
TEST_F(MenuClick, QuitPrintsItsLineAndAsksToEnd) {
    EXPECT_TRUE(dispatch_menu_click(*main, "quit"));
    EXPECT_EQ(lines.output(), std::vector<std::string>{"Menu: Quitter"});
    EXPECT_TRUE(lines.error().empty());
    EXPECT_TRUE(main->actions().empty());
}

}  // namespace
}  // namespace ordovan::menu
