// The native menu bar in real windows: one instance per window, clicks that reach the page
// after the shell's menu event, the platform's edit items, and the retitled panel items.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>

#include "gui/window_harness.h"
#include "platform/diagnostics.h"
#include "shell/qt/shell_window.h"

namespace ordovan::testing {
namespace {

using platform::Json;

// Tests compare the loaded address with this exact text. The same recording page is also served
// under the panel's address, so both kinds of window keep a `calls` list.
const QString page_url = QStringLiteral("http://localhost:8001/menu.html");

// Records, in order, the shell's menu events and every page global a menu script calls.
const std::string recording_page = R"(<!DOCTYPE html><html><body>
<p id="text">δ¹⁸O sample text</p>
<script>
  window.calls = [];
  const record = (what) => window.calls.push(what);
  window.ordovanShell.event.listen("ordovan://menu", (e) => record("event " + e.payload));
  window.menuHandlers = { save: () => record("menuHandlers.save") };
  window.Ordovan = { commands: { execute: (name) => record("execute " + name) } };
  window.showNotification = (message, level) => record("notification " + level);
</script></body></html>)";

// Items are found by their QObject name, not by their visible text, which changes with the
// language. The result is null if the window, its menu bar or the item does not exist.
QAction* menu_item(std::string_view label, const char* id) {
    auto* window = shell_window(label);
    if (window == nullptr || window->menuWidget() == nullptr) return nullptr;
    return window->menuWidget()->findChild<QAction*>(QString::fromLatin1(id));
}

// A page that has not yet set `window.calls` counts as an empty list. If the evaluation itself
// gives nothing, the result is a null Json, which does not equal an empty array.
Json calls(std::string_view label) {
    auto text = evaluate(label, QStringLiteral("JSON.stringify(window.calls || [])"));
    return text ? Json::parse(text->toString().toStdString()) : Json();
}

// The comparison is "at least", so surplus calls also end the wait. The tests then compare the
// complete list, which exposes any extra entry.
bool wait_for_calls(std::string_view label, std::size_t count) {
    return wait_until([&] { return calls(label).size() >= count; });
}

// The server is a fixture member, so it exists before SetUp registers the pages and outlives the
// shell, which is a local of each test body.
class MenuBar : public ::testing::Test {
protected:
    TestPageServer server;
    void SetUp() override {
        server.page("/menu.html", recording_page);
        server.page("/static/panneau_detache.html", recording_page);
    }
};

TEST_F(MenuBar, ClicksReachThePageAfterTheMenuEvent) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    auto* bar = qobject_cast<QMenuBar*>(shell_window("main")->menuWidget());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().front()->text(), QStringLiteral("Fichier"));

    // Capturing starts before the first click, so the lines those clicks print are included.
    platform::CapturedLines lines;
    menu_item("main", "save")->trigger();
    menu_item("main", "view_panel_files")->trigger();
    // The page has no projectMenu: the script tells the user instead.
    menu_item("main", "export_project")->trigger();
    // Three clicks with two entries each: the menu event, then what the menu script called.
    ASSERT_TRUE(wait_for_calls("main", 6));
    // The comparison covers order as well as content: for each item the event must come before the
    // handler, and the clicks must not interleave.
    EXPECT_EQ(calls("main"), Json::parse(R"([
        "event save", "menuHandlers.save",
        "event view_panel_files", "execute core.fichiers.toggle",
        "event export_project", "notification warning"])"));
    const std::vector<std::string> output = lines.output();
    // The printed name is not the item's visible text, which is "Enregistrer" for the same item in
    // a test below.
    EXPECT_EQ(std::ranges::count(output, "Menu: Sauvegarder"), 1);
    // This counts "Menu: " lines that belong neither to save nor to the export item. Searching for
    // "xport" matches the word with a capital or a small first letter.
    EXPECT_EQ(std::ranges::count_if(output,
                                    [](const std::string& line) {
                                        return line.starts_with("Menu: ") &&
                                               line != "Menu: Sauvegarder" &&
                                               line.find("xport") == std::string::npos;
                                    }),
              0)
        << "view_panel_files prints nothing";
}

TEST_F(MenuBar, EditItemsActOnThePageAndRaiseNoMenuEvent) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    auto* window = shell_window("main");
    QAction* select_all = nullptr;
    QAction* copy = nullptr;
    // The edit items have no object name, so `menu_item` cannot find them. Their standard
    // shortcuts identify them instead.
    for (const QMenu* menu : window->menuWidget()->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (action->shortcut() == QKeySequence(QKeySequence::SelectAll)) select_all = action;
            if (action->shortcut() == QKeySequence(QKeySequence::Copy)) copy = action;
        }
    }
    ASSERT_NE(select_all, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(select_all->objectName().isEmpty()) << "an edit item carries no item id";
    window->view()->setFocus();
    select_all->trigger();
    // The selection happens in the page, outside this call. Copying before it is in place could
    // leave the clipboard without the text.
    ASSERT_TRUE(wait_until([] {
        auto selected = evaluate("main", QStringLiteral("String(window.getSelection())"));
        return selected && selected->toString().contains(QStringLiteral("sample text"));
    }));
    // Emptied first, so that text left on the clipboard earlier cannot satisfy the wait below.
    QApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_TRUE(wait_until([] {
        return QApplication::clipboard()->text().contains(QStringLiteral("δ¹⁸O sample text"));
    }));
    // Selecting and copying have both taken effect by now, yet the page has recorded neither a
    // menu event nor a handler call.
    EXPECT_EQ(calls("main"), Json::array());
}

TEST_F(MenuBar, EachPanelHasItsOwnBarAndPanelChecksFollowTheStoredLanguage) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    const Json opened = run_async(
        "main", QStringLiteral("return await window.ordovanShell.invoke('fenetre_panneau_ouvrir', "
                               "{panneaux: ['carte']});"));
    ASSERT_EQ(opened, "panneau-1");
    // The panel's recording script has to be loaded before its menu is clicked, or there would be
    // no list to record into.
    ASSERT_TRUE(wait_for_page(
        "panneau-1", QStringLiteral("http://localhost:8001/static/panneau_detache.html?p=carte")));
    // Distinct pointers mean distinct menu bars. If both items were missing, both would be null
    // and this check would fail too.
    EXPECT_NE(menu_item("panneau-1", "save"), menu_item("main", "save"));

    // The language changes after start-up: only the six panel items of the calling window
    // follow it.
    const Json synced = run_async("main", QStringLiteral(R"js(
        await window.ordovanShell.invoke("set_app_language", { language: "en" });
        return await window.ordovanShell.invoke("sync_panel_checks", {
          ouverts: ["view_panel_files", "view_panel_db"] });
    )js"));
    EXPECT_FALSE(synced.contains("error")) << synced.dump();
    const QString files = menu_item("main", "view_panel_files")->text();
    // An open panel's label starts with a check mark and two spaces. "view_panel_journal" is not
    // in `ouverts`, so its label below starts with four spaces instead.
    EXPECT_EQ(files, QStringLiteral("✓  Files"));
    EXPECT_EQ(menu_item("main", "view_panel_journal")->text(), QStringLiteral("    Journal"));
    // Still French although the language is now "en": the sync retitles the panel items and leaves
    // the others alone.
    EXPECT_EQ(menu_item("main", "save")->text(), QStringLiteral("Enregistrer"));
    // A text equal to its trimmed form has no leading spaces, so the prefix for closed panels was
    // not applied here.
    EXPECT_EQ(menu_item("panneau-1", "view_panel_files")->text(),
              menu_item("panneau-1", "view_panel_files")->text().trimmed())
        << "the panel's own bar is untouched";

    // A click in the panel's bar reaches the panel's page, not the main one.
    menu_item("panneau-1", "save")->trigger();
    ASSERT_TRUE(wait_for_calls("panneau-1", 2));
    EXPECT_EQ(calls("panneau-1"), Json::parse(R"(["event save", "menuHandlers.save"])"));
    // No item of the main window's bar was clicked in this test, so an entry here would mean the
    // panel's click went to the wrong page.
    EXPECT_EQ(calls("main"), Json::array());
    screenshot("menu-bar");
}

}  // namespace
}  // namespace ordovan::testing
