// Whatever a page asks of the shell, it keeps its backend: after every command of the registry,
// every member of the page interface and what a browser tab does for its page (zoom keys, a
// download, a print to PDF), each called from the interface in a real window with the demo
// backend, every granted window's page still fetches from its backend and the channel still
// answers. A command or member without its row here is a failure.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "commands/command_registry.h"
#include "gui/page_input.h"
#include "gui/window_harness.h"
#include "shell/qt/shell_window.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

using platform::Json;
namespace fs = std::filesystem;

// The address the main window must be on before the rows start, and again after each row that
// leaves it visible.
const QString interface_url = QStringLiteral("http://localhost:8001/");

// What the harness does while a row's call waits: answer the dialog it opened, or act as the
// user in the main window.
enum class Answer { none, file_dialog, message_box, print_to_pdf, zoom_keys, download };

// One call to make in the main window's page, with what the user does meanwhile. A new command or
// interface function needs a row of its own, or the test fails on the missing name.
struct Row {
    // Matched letter for letter against the registry's names and the "group.member" names the page
    // lists. A name found in neither, such as "zoom keys", is accepted and its row still runs.
    std::string_view name;
    // Script run in the main window's page, which may await; `shell` is window.ordovanShell and
    // `DIR` a folder of the test's. A rejection is an answer like any other.
    const char* call;
    // Only a row whose call or effect needs the user, or leaves something to wait for, names
    // another answer.
    Answer answer = Answer::none;
};

// The rows run from top to bottom in one run of the shell, and later ones use what earlier ones
// left, so order matters. For example, a.txt is written, copied to b.txt, renamed to x/c.txt once
// x exists, then removed before x itself. large.bin is written with 3 * 1024 * 1024 bytes, the
// 3145728 its reader compares with. Rows that close a panel open another, because later rows and
// the checks look for one. Several rows also undo their own change, such as the language, the
// scale or the full screen.
constexpr Row rows[] = {
    // The commands of the registry.
    {"menu_conditions", R"(await shell.invoke("menu_conditions", {modules: []});)"},
    {"sync_panel_checks", R"(await shell.invoke("sync_panel_checks", {ouverts: ["carte"]});)"},
    {"write_text_file",
     R"(await shell.invoke("write_text_file", {path: DIR + "/note.txt", content: "δ¹⁸O"});)"},
    {"read_text_file", R"(await shell.invoke("read_text_file", {path: DIR + "/note.txt"});)"},
    {"set_app_language", R"(await shell.invoke("set_app_language", {language: "en"});
                            await shell.invoke("set_app_language", {language: "fr"});)"},
    {"get_app_language", R"(await shell.invoke("get_app_language");)"},
    // Ends this run and starts the next; the relaunch tests follow the next run's pages.
    {"relaunch_app", nullptr},
    {"get_security_token", R"(await shell.invoke("get_security_token");)"},
    {"get_pending_authorizations", R"(await shell.invoke("get_pending_authorizations");)"},
    {"resolve_authorization", R"(await shell.invoke("resolve_authorization",
                                   {clientId: "reach", authorized: false, remember: false});)"},
    {"get_api_access_config", R"(await shell.invoke("get_api_access_config");)"},
    {"set_api_access_mode", R"(await shell.invoke("set_api_access_mode", {mode: "local"});)"},
    {"revoke_api_client", R"(await shell.invoke("revoke_api_client", {clientId: "reach"});)"},
    {"is_dev_mode", R"(await shell.invoke("is_dev_mode");)"},
    {"list_known_editions", R"(await shell.invoke("list_known_editions");)"},
    {"switch_edition", R"(await shell.invoke("switch_edition", {editionId: "gamma"});)"},
    {"current_edition_info", R"(await shell.invoke("current_edition_info");)"},
    {"ombrel_info", R"(await shell.invoke("ombrel_info");)"},
    {"ombrel_verifier", R"(await shell.invoke("ombrel_verifier", {source: "modele m {}"});)"},
    {"ombrel_executer", R"(await shell.invoke("ombrel_executer", {source: "modele m {}"});)"},
    {"ombrel_interrompre", R"(await shell.invoke("ombrel_interrompre");)"},
    {"ombrel_formater", R"(await shell.invoke("ombrel_formater", {source: "modele m {}"});)"},
    {"ombrel_expliquer", R"(await shell.invoke("ombrel_expliquer", {code: "E001"});)"},
    {"ombrel_epingler", R"(await shell.invoke("ombrel_epingler", {});)"},
    {"ombrel_bases", R"(await shell.invoke("ombrel_bases", {});)"},
    {"phreeqc_chemin", R"(await shell.invoke("phreeqc_chemin");)"},
    {"app_version", R"(await shell.invoke("app_version");)"},
    {"get_minimize_to_tray", R"(await shell.invoke("get_minimize_to_tray");)"},
    {"set_minimize_to_tray", R"(await shell.invoke("set_minimize_to_tray", {enabled: false});)"},
    {"get_close_behavior_asked", R"(await shell.invoke("get_close_behavior_asked");)"},
    {"set_close_behavior_asked",
     R"(await shell.invoke("set_close_behavior_asked", {asked: true});)"},
    {"reset_close_behavior_asked", R"(await shell.invoke("reset_close_behavior_asked");)"},
    {"get_close_behavior", R"(await shell.invoke("get_close_behavior");)"},
    {"set_close_behavior", R"(await shell.invoke("set_close_behavior", {mode: "zone"});
                              await shell.invoke("set_close_behavior", {mode: "quitter"});)"},
    {"get_network_mode", R"(await shell.invoke("get_network_mode");)"},
    {"clear_local_cache", R"(await shell.invoke("clear_local_cache");)"},
    {"fenetre_panneau_ouvrir",
     R"(await shell.invoke("fenetre_panneau_ouvrir", {panneaux: ["carte", "journal"]});)"},
    {"fenetres_panneaux_lister", R"(await shell.invoke("fenetres_panneaux_lister");)"},
    {"fenetre_panneau_deplacer",
     R"(await shell.invoke("fenetre_panneau_deplacer", {label: "panneau-1", x: 60, y: 40});)"},
    {"fenetre_panneau_geometrie",
     R"(await shell.invoke("fenetre_panneau_geometrie", {label: "panneau-1"});)"},
    {"fenetre_panneau_fermer",
     R"(await shell.invoke("fenetre_panneau_fermer", {label: "panneau-1"});
                                  await shell.invoke("fenetre_panneau_ouvrir", {panneaux: ["carte"]});)"},
    {"ecrans_lister", R"(await shell.invoke("ecrans_lister");)"},
    {"echelle_info", R"(await shell.invoke("echelle_info");)"},
    {"echelle_definir", R"(await shell.invoke("echelle_definir", {facteur: 1.25});
                           await shell.invoke("echelle_definir", {facteur: 1});)"},

    // The page interface's groups.
    {"app.getName", "await shell.app.getName();"},
    {"app.getVersion", "await shell.app.getVersion();"},
    {"app.getShellVersion", "await shell.app.getShellVersion();"},
    {"app.getInterfaceVersion", "await shell.app.getInterfaceVersion();"},
    {"app.restartBackend", "await shell.app.restartBackend();"},
    {"fs.writeTextFile", R"(await shell.fs.writeTextFile(DIR + "/a.txt", "Pb 206/204");)"},
    {"fs.readTextFile", R"(await shell.fs.readTextFile(DIR + "/a.txt");)"},
    {"fs.writeFile",
     R"(await shell.fs.writeFile(DIR + "/large.bin", new Uint8Array(3 * 1024 * 1024));)"},
    // Large: its bytes come through the engine's loader, from an address of the shell's.
    {"fs.readFile", R"(if ((await shell.fs.readFile(DIR + "/large.bin")).length !== 3145728)
                           throw "short read";)"},
    {"fs.readDir", "await shell.fs.readDir(DIR);"},
    {"fs.copyFile", R"(await shell.fs.copyFile(DIR + "/a.txt", DIR + "/b.txt");)"},
    {"fs.mkdir", R"(await shell.fs.mkdir(DIR + "/x/y", {recursive: true});)"},
    {"fs.rename", R"(await shell.fs.rename(DIR + "/b.txt", DIR + "/x/c.txt");)"},
    {"fs.exists", R"(await shell.fs.exists(DIR + "/x/c.txt");)"},
    {"fs.removeFile", R"(await shell.fs.removeFile(DIR + "/x/c.txt");)"},
    {"fs.removeDir", R"(await shell.fs.removeDir(DIR + "/x", {recursive: true});)"},
    {"window.getCurrent", "shell.window.getCurrent();"},
    {"window.getByLabel", R"(await shell.window.getByLabel("panneau-1");)"},
    {"window.title", "await shell.window.getCurrent().title();"},
    {"window.setTitle", R"(await shell.window.getCurrent().setTitle("Ordovan");)"},
    {"window.hide", "const w = shell.window.getCurrent(); await w.hide(); await w.show();"},
    {"window.show", "await shell.window.getCurrent().show();"},
    {"window.minimize",
     "const w = shell.window.getCurrent(); await w.minimize(); await w.unminimize();"},
    {"window.unminimize", "await shell.window.getCurrent().unminimize();"},
    {"window.maximize",
     "const w = shell.window.getCurrent(); await w.maximize(); await w.unmaximize();"},
    {"window.unmaximize", "await shell.window.getCurrent().unmaximize();"},
    {"window.toggleMaximize", R"(const w = shell.window.getCurrent();
                                 await w.toggleMaximize(); await w.toggleMaximize();)"},
    {"window.isMaximized", "await shell.window.getCurrent().isMaximized();"},
    {"window.isMinimized", "await shell.window.getCurrent().isMinimized();"},
    {"window.isVisible", "await shell.window.getCurrent().isVisible();"},
    {"window.isFocused", "await shell.window.getCurrent().isFocused();"},
    {"window.isFullscreen", "await shell.window.getCurrent().isFullscreen();"},
    {"window.setFullscreen", R"(const w = shell.window.getCurrent();
                                await w.setFullscreen(true); await w.setFullscreen(false);)"},
    {"window.setFocus", "await shell.window.getCurrent().setFocus();"},
    {"window.innerSize", "await shell.window.getCurrent().innerSize();"},
    {"window.outerPosition", "await shell.window.getCurrent().outerPosition();"},
    {"window.setSize", "await shell.window.getCurrent().setSize(1300, 850);"},
    {"window.setPosition", "await shell.window.getCurrent().setPosition(20, 20);"},
    {"window.center", "await shell.window.getCurrent().center();"},
    {"window.scaleFactor", "await shell.window.getCurrent().scaleFactor();"},
    {"window.startDragging", "await shell.window.getCurrent().startDragging();"},
    {"window.startResizeDragging",
     R"(await shell.window.getCurrent().startResizeDragging("SouthEast");)"},
    {"window.close", R"(await (await shell.window.getByLabel("panneau-1")).close();
                        await shell.invoke("fenetre_panneau_ouvrir", {panneaux: ["carte"]});)"},
    {"opener.openUrl", R"(await shell.opener.openUrl("https://example.org/isotopes");)"},
    {"dialog.open", "await shell.dialog.open({});", Answer::file_dialog},
    {"dialog.save", "await shell.dialog.save({});", Answer::file_dialog},
    {"dialog.message", R"(await shell.dialog.message("Terminé");)", Answer::message_box},
    {"dialog.ask", R"(await shell.dialog.ask("Continuer ?");)", Answer::message_box},
    {"dialog.confirm", R"(await shell.dialog.confirm("Continuer ?");)", Answer::message_box},
    {"event.listen", R"((await shell.event.listen("reach", () => {}))();)"},
    {"event.once", R"(await shell.event.once("reach", () => {});)"},
    {"event.unlisten", R"(shell.event.unlisten("reach", () => {});)"},
    {"event.emit", R"(await shell.event.emit("reach", {from: "main"});)"},

    // What a browser tab does for its page.
    {"zoom keys", "", Answer::zoom_keys},
    {"download", R"(const link = document.createElement("a");
                    link.href = URL.createObjectURL(new Blob(["Sr 87/86"]));
                    link.download = "reach.txt";
                    document.body.append(link);
                    link.click();
                    link.remove();)",
     Answer::download},
    {"print to PDF", "window.print();", Answer::print_to_pdf},
};

// The page's own fetch and request to its backend, and a command through the channel.
constexpr const char* reach_check = R"(
    const xhr = () => new Promise((resolve) => {
      const request = new XMLHttpRequest();
      request.open("GET", "/api/ready");
      request.onload = () => resolve(request.status);
      request.onerror = () => resolve("failed");
      request.send();
    });
    return {
      fetch: await fetch("/api/ready", {cache: "no-store"}).then((r) => r.status, (e) => String(e)),
      xhr: await xhr(),
      version: await window.ordovanShell.invoke("app_version"),
    };)";

// What the page sees of the page interface: "group.member" for every function of the groups and
// of a window's handle.
constexpr const char* interface_members = R"(
    const names = [];
    const shell = window.ordovanShell;
    const add = (prefix, object) => {
      for (const [name, value] of Object.entries(object))
        if (typeof value === "function") names.push(prefix + name);
    };
    for (const [group, members] of Object.entries(shell))
      if (typeof members === "object") add(group + ".", members);
    add("window.", shell.window.getCurrent());
    return names;)";

// Holds what must outlive the shell: the fixture's members are built before the test's body and
// destroyed after it, while the shell is a local of that body.
class PageReach : public ::testing::Test {
protected:
    // One folder for all the rows, so that a file written by one can be read by the next. The
    // printed PDF goes there too.
    TempDir dir;
    // Stands in place for the whole run, since the row for opener.openUrl and any link a page
    // follows outwards would otherwise concern the real desktop.
    RecordingOpener system_opener;

    // Makes Qt build its dialogs from its own widgets, which the answers below can find and press.
    // The setting belongs to the whole application and has to be there before the first dialog,
    // hence once for the suite.
    static void SetUpTestSuite() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    // Puts the folder into the script as a quoted JSON string, which is also a valid script
    // literal whatever characters the path holds. With a folder /tmp/t, DIR + "/a.txt" becomes
    // "/tmp/t" + "/a.txt". The replacement is case-sensitive and touches every DIR, so readDir and
    // removeDir keep their names.
    QString script_of(const Row& row) const {
        return QString::fromUtf8(row.call).replace(
            QStringLiteral("DIR"), QString::fromStdString(Json(dir.path().string()).dump()));
    }

    // Does what the user does while the row's call waits.
    void answer(const Row& row) {
        // Looked up for each row rather than kept. The label must exist, since the lookup follows
        // the pointer unchecked.
        auto& main_window = window_of("main");
        switch (row.answer) {
            case Answer::none:
                return;
            case Answer::file_dialog:
                // Rejecting is what Cancel does: the dialog closes with no file chosen, and the
                // page's call can settle.
                return close_dialog<QFileDialog>(main_window, [](QFileDialog& d) { d.reject(); });
            case Answer::message_box:
                // Any button ends the box, and the test needs an answer rather than a given one,
                // so the first in the list will do.
                return close_dialog<QMessageBox>(
                    main_window, [](QMessageBox& box) { box.buttons().front()->click(); });
            case Answer::zoom_keys:
                // The keys go to the widget that has the focus, and an earlier row may have left
                // it elsewhere.
                focus(main_window);
                press(main_window, Qt::Key_Plus, Qt::ControlModifier);
                press(main_window, Qt::Key_Minus, Qt::ControlModifier);
                // The browser's key for normal size, pressed last so that later rows start from an
                // unzoomed page.
                press(main_window, Qt::Key_0, Qt::ControlModifier);
                return;
            case Answer::download: {
                // The row's script names the file in link.download, and the two names must agree.
                // The script settles as soon as the link is clicked, so the download itself is
                // awaited here.
                const fs::path saved =
                    QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                        .toStdString() +
                    "/reach.txt";
                EXPECT_TRUE(wait_until([&] { return fs::exists(saved); })) << saved;
                return;
            }
            case Answer::print_to_pdf: {
                // Filled in by the condition below, so the dialog that was seen visible is the
                // very one that gets used.
                QPrintDialog* dialog = nullptr;
                ASSERT_TRUE(wait_until([&] { return (dialog = open_print_dialog()) != nullptr; }));
                // In the test's folder, under a name no row's script uses.
                const fs::path pdf = dir / "reach.pdf";
                ASSERT_TRUE(print_to_pdf(*dialog, pdf));
                // Accepting the dialog returns before the file is finished. Until its end marker
                // is there the check answers false and is repeated.
                EXPECT_TRUE(wait_until([&] { return is_whole_pdf(pdf); }));
                return;
            }
        }
    }

    // Waits for a dialog of the given type among the descendants of `parent`, then hands it to
    // `close`. The type is named at each call because it cannot be deduced from a lambda through
    // std::function.
    template <typename Dialog>
    static void close_dialog(QWidget& parent, const std::function<void(Dialog&)>& close) {
        Dialog* dialog = nullptr;
        // A dialog object can exist while hidden, before it is shown or after it has closed, so
        // being found is not enough. When the wait fails the function returns here, and `close`
        // never gets a null or hidden dialog.
        ASSERT_TRUE(wait_until([&] {
            dialog = parent.findChild<Dialog*>();
            return dialog != nullptr && dialog->isVisible();
        }));
        close(*dialog);
    }
};

// First compares the table with what the running shell offers, then runs each row and, after it,
// has every visible window's page reach its backend. All rows share one shell, so damage done by
// one is caught right after it and not at the end.
TEST_F(PageReach, EveryCallLeavesEveryPageWithItsBackend) {
    // The shell starts on its own bundled page; the main window is on the backend's address only
    // once the backend serves it.
    ShellUnderTest app("ordovan://app/index.html", false, with_demo_backend(ORDOVAN_PROGRAM));
    // The splash screen's window goes away when startup is over. A real backend has to start
    // first, hence the long limit.
    ASSERT_TRUE(wait_until([] { return shell_window("splashscreen") == nullptr; }, 60s));
    ASSERT_TRUE(wait_for_page("main", interface_url));

    // Built from the registry and the live page rather than written down, so a command or function
    // added later is expected here at once. A name found twice counts once.
    std::set<std::string> expected;
    for (const commands::CommandRow& command : commands::command_table())
        expected.emplace(command.name);
    // Functions of the window group and of a window's handle both get the prefix "window.", so
    // getByLabel and title are listed alike. A function directly on the shell object, such as
    // invoke, belongs to no group and is not listed.
    const Json members = run_async("main", QString::fromUtf8(interface_members));
    // Anything but a list means the script failed. Going on would leave the interface's functions
    // out of the comparison without a word.
    ASSERT_TRUE(members.is_array()) << members.dump();
    for (const Json& member : members)
        expected.insert(member.get<std::string>());
    std::set<std::string> covered;
    for (const Row& row : rows)
        covered.emplace(row.name);
    // Checked in one direction only: rows beyond the expected names are fine. Each missing name is
    // reported without stopping, so one run shows them all.
    for (const std::string& name : expected) {
        EXPECT_TRUE(covered.contains(name)) << name << " has no row";
    }

    // Compared whole, so one wrong field fails the row. A request that fails gives text in place
    // of its status, for example "failed" for xhr, which can never equal 200. The version is exact
    // as well: another answer to app_version fails here.
    const Json reached = Json::parse(R"({"fetch": 200, "xhr": 200, "version": "2.0.0"})");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name));
        // A null call marks a row that only counts as covered, as for relaunch_app, which would
        // end the run under test.
        if (row.call == nullptr) continue;
        // Starts the call without waiting for it: the script's value is the final 0, so control
        // returns while a dialog is still open and can be answered. The outcome is left in
        // window.reachRow, which is cleared first, or the previous row's "answered" would pass for
        // this one's. The async function lets a row use await, turns a throw into a rejection and
        // keeps names such as `w` and `link` to their own row.
        evaluate("main", QStringLiteral(R"(window.reachRow = undefined;
            (async () => { const shell = window.ordovanShell; %1 })().then(
                () => window.reachRow = "answered", () => window.reachRow = "rejected"); 0)")
                             .arg(script_of(row)));
        // Must come between starting the call and waiting for it, because a dialog's call settles
        // only after the dialog has closed.
        answer(row);
        // No answer from the page counts as not settled yet, and it is asked again. The mark lives
        // in the page, so a call that made the page load anew would lose it and fail here.
        EXPECT_TRUE(wait_until([] {
            const auto settled = evaluate("main", QStringLiteral("window.reachRow !== undefined"));
            return settled && settled->toBool();
        })) << "the call never settled";
        // The two windows the rows work with: the interface's own, and the panel they open, move
        // and close.
        for (const std::string_view label : {"main", "panneau-1"}) {
            // Looked up afresh after each row, since a row may have closed the window and opened
            // another under the same label.
            const auto* window = shell_window(label);
            // There is no panel until the row that opens one has run, and a window not on show is
            // not asked.
            if (window == nullptr || !window->isVisible()) continue;
            // The main window has to be on the interface's address, so a row that led it elsewhere
            // fails here. A panel is held only to the address it already has.
            ASSERT_TRUE(wait_for_page(
                label, label == "main" ? interface_url : window->page()->url().toString()));
            // Past the first failure, every later row would wait for the same dead page.
            ASSERT_EQ(run_async(label, QString::fromUtf8(reach_check), 10s), reached) << label;
        }
    }
    // Reached only when no assertion of this function stopped the test, so the picture shows the
    // windows after the last row.
    screenshot("page-reach");
}

}  // namespace
}  // namespace ordovan::testing
