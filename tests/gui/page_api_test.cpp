// The page interface's groups (app, fs, window, opener, dialog, event) and the shell's window
// notifications, seen from real pages in real windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <filesystem>

#include "commands/page_api/interface_version.h"
#include "gui/window_harness.h"
#include "shell/qt/shell_window.h"
#include "support/temp_dir.h"

namespace ordovan::testing {

namespace {

using platform::Json;

// Each test starts its shell with this address and then waits for exactly the same one, so a page
// that ends up elsewhere does not count as loaded.
const QString page_url = QStringLiteral("http://localhost:8001/page.html");

// A JSON string is also a valid JavaScript string literal, so quotes and backslashes in a path
// arrive escaped. The result brings its own quotes: a script writes a bare %1, not "%1".
QString js_string(const std::string& text) {
    return QString::fromStdString(Json(text).dump());
}

// The server belongs to the fixture and the shell to each test body, so the page stays available
// until the shell has been destroyed.
class PageInterface : public ::testing::Test {
protected:
    TestPageServer server;
    void SetUp() override {
        server.page("/page.html", "<!DOCTYPE html><html><body><p>page</p></body></html>");
    }
};

TEST_F(PageInterface, AppAndFileSystemGroups) {
    TempDir dir;
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    // The single byte E9 is not valid UTF-8. Reading this file as text must fail and not return
    // replacement characters.
    write_file(dir / "latin1.txt", "caf\xE9");
    // The steps build on each other: the copy is renamed, the folder is listed while everything
    // exists, and only then are the moved file and the tree under "a" removed. `failure` hands
    // back the rejection itself, so the expected errors can be compared as plain strings.
    const QString script = QStringLiteral(R"js(
        const shell = window.ordovanShell;
        const dir = %1;
        const out = {};
        out.app = [await shell.app.getName(), await shell.app.getVersion(),
                   await shell.app.getShellVersion(), await shell.app.getInterfaceVersion()];
        await shell.fs.mkdir(dir + "/a/b", { recursive: true });
        await shell.fs.writeTextFile(dir + "/a/b/note.txt", "δ¹³C ‰");
        out.text = await shell.fs.readTextFile(dir + "/a/b/note.txt");
        await shell.fs.writeFile(dir + "/bytes.bin", new Uint8Array([0, 1, 127, 128, 255]));
        const bytes = await shell.fs.readFile(dir + "/bytes.bin");
        out.bytes = [bytes instanceof Uint8Array, Array.from(bytes)];
        await shell.fs.copyFile(dir + "/bytes.bin", dir + "/copy.bin");
        await shell.fs.rename(dir + "/copy.bin", dir + "/moved.bin");
        out.exists = [await shell.fs.exists(dir + "/copy.bin"), await shell.fs.exists(dir + "/moved.bin")];
        out.listing = (await shell.fs.readDir(dir)).map((e) => [e.name, e.isDirectory, e.isFile]);
        await shell.fs.removeFile(dir + "/moved.bin");
        await shell.fs.removeDir(dir + "/a", { recursive: true });
        out.after = (await shell.fs.readDir(dir)).map((e) => e.name);
        const failure = (promise) => promise.then(() => "resolved", (error) => error);
        out.errors = [
          await failure(shell.fs.readTextFile(dir + "/latin1.txt")),
          await failure(shell.fs.readFile(dir + "/none")),
          // The groups never reach the page-command registry, nor it them.
          await failure(shell.invoke("fs.readTextFile", { path: dir + "/latin1.txt" })),
        ];
        return out;
    )js")
                               .arg(js_string(dir.path().string()));
    const Json out = run_async("main", script);
    const std::string root = dir.path().string();
    // The shell version is compared with qVersion(), the version of the Qt library loaded at run
    // time.
    EXPECT_EQ(out["app"], Json::array({"ordovan", "2.0.0", std::string(qVersion()),
                                       std::string(commands::page_api::interface_version)}));
    EXPECT_EQ(out["text"], "δ¹³C ‰");
    // Bytes 128 and 255 do not form valid UTF-8 and 0 would end a C string, so this list would not
    // survive a detour through text. The first entry checks that the page receives a real
    // Uint8Array.
    EXPECT_EQ(out["bytes"], Json::parse("[true, [0, 1, 127, 128, 255]]"));
    // After the rename the old name must be gone and the new one present. A rename that merely
    // copied would give [true, true].
    EXPECT_EQ(out["exists"], Json::parse("[false, true]"));
    // The entries are compared in order, so the listing has to come back sorted by name: "a",
    // "bytes.bin", "latin1.txt", "moved.bin". The two flags are isDirectory and isFile.
    EXPECT_EQ(out["listing"], Json::parse(R"([["a", true, false], ["bytes.bin", false, true],
                                             ["latin1.txt", false, true], ["moved.bin", false, true]])"));
    // Folder "a" still held "b/note.txt" when it was removed, so its absence shows that the
    // recursive option took effect.
    EXPECT_EQ(out["after"], Json::parse(R"(["bytes.bin", "latin1.txt"])"));
    // The first two messages name the path and the cause. The third shows that a group's method is
    // unknown to `invoke`, even though `shell.fs.readTextFile` itself exists.
    EXPECT_EQ(
        out["errors"],
        Json::array({"failed to read '" + root + "/latin1.txt': stream did not contain valid UTF-8",
                     "failed to read '" + root + "/none': No such file or directory",
                     "command fs.readTextFile not found"}))
        << out.dump();
}

// Past a mebibyte the bytes stay in a blob of the page, which the engine reads for the shell:
// the file is written in place all the same, and its failures read as the small writes'.
TEST_F(PageInterface, LargeWritesReachTheFileWhole) {
    TempDir dir;
    write_file(dir / "kept.bin", "old");
    // Both names refer to one file on disk. Writing a temporary file and renaming it over
    // "kept.bin" would leave "old" under "link.bin", so the second name reveals how the write was
    // done.
    std::filesystem::create_hard_link(dir / "kept.bin", dir / "link.bin");
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    // The array has 3 * 1024 * 1024 + 7 = 3145735 bytes, well past a mebibyte and not a multiple
    // of one, so a lost tail would show. The second write aims at a folder that does not exist, to
    // get the failure of a large write.
    const Json out = run_async("main", QStringLiteral(R"js(
        const dir = %1;
        const bytes = new Uint8Array(3 * 1024 * 1024 + 7);
        for (let i = 0; i < bytes.length; ++i) bytes[i] = (i * 31) & 0xff;
        const out = {};
        out.written = await window.ordovanShell.fs.writeFile(dir + "/kept.bin", bytes);
        out.missing = await window.ordovanShell.fs.writeFile(dir + "/none/x.bin", bytes)
            .then(() => "written", (e) => e);
        return out;
    )js")
                                           .arg(js_string(dir.path().string())));
    // A successful write resolves with null, not with a byte count.
    EXPECT_EQ(out["written"], Json(nullptr)) << out.dump();
    EXPECT_EQ(out["missing"], "failed to write '" + dir.path().string() +
                                  "/none/x.bin': No such file or directory");
    std::string expected(3 * 1024 * 1024 + 7, '\0');
    // This repeats the script's formula, and the two must stay the same. For i = 9 the product is
    // 279, and masking with 0xff leaves 23.
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<char>((i * 31) & 0xff);
    EXPECT_EQ(read_file(dir / "kept.bin"), expected);
    // In place: the other name of the same file shows the new bytes.
    EXPECT_EQ(read_file(dir / "link.bin"), expected);
}

TEST_F(PageInterface, OpenerOpensOnlyMailTelephoneAndWebAddresses) {
    // Declared before the shell, so it is in place when the shell starts and is destroyed only
    // after the shell is gone.
    RecordingOpener system;
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    // Each address is awaited before the next, so the results keep the order of the list. A
    // refusal is pushed as its message and does not stop the loop.
    const Json out = run_async("main", QStringLiteral(R"js(
        const results = [];
        for (const address of ["javascript:alert(1)", "file:///etc/passwd", "data:text/html,x",
                               "ftp://host/file", "/home/user/report.pdf",
                               "https://example.org/doc", "mailto:lab@example.org", "tel:0123456"]) {
          results.push(await window.ordovanShell.opener.openUrl(address).then(() => "opened", (e) => e));
        }
        return results;
    )js"));
    // The refusals share this ending and differ only in the address they quote. A plain path
    // without a scheme is refused in the same words as a forbidden scheme.
    const std::string only = "only mailto:, tel:, http:// and https:// addresses are opened";
    EXPECT_EQ(out, Json::array({"refused to open 'javascript:alert(1)': " + only,
                                "refused to open 'file:///etc/passwd': " + only,
                                "refused to open 'data:text/html,x': " + only,
                                "refused to open 'ftp://host/file': " + only,
                                "refused to open '/home/user/report.pdf': " + only, "opened",
                                "opened", "opened"}));
    // Each address is handed over by a program of its own: they may finish in any order.
    for (const char* opened :
         {"https://example.org/doc", "mailto:lab@example.org", "tel:0123456"}) {
        EXPECT_TRUE(system.wait_for(opened)) << opened;
    }
    // Three lines for the three accepted addresses: a refused address that still got through, or
    // one opened twice, would raise the count.
    EXPECT_EQ(std::ranges::count(system.opened(), '\n'), 3) << system.opened();
}

TEST_F(PageInterface, WindowGroupOnTheFramelessMainWindowAndAnother) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    auto* main_window = shell_window("main");
    // Without a system frame the page has to move and resize the window itself, which is why the
    // calls below are tried on this window.
    ASSERT_TRUE(main_window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The window is maximized and then toggled back before a size and position are set, so those
    // apply to a normal window. The two failing calls come last and turn their rejections into
    // strings.
    const Json out = run_async("main", QStringLiteral(R"js(
        const group = window.ordovanShell.window;
        const current = group.getCurrent();
        const out = { label: current.label };
        await current.setTitle("Ordovan — essai");
        out.title = await current.title();
        await current.maximize();
        out.maximized = await current.isMaximized();
        await current.toggleMaximize();
        out.toggled = await current.isMaximized();
        await current.setSize(900, 600);
        await current.setPosition(40, 30);
        out.size = await current.innerSize();
        out.position = await current.outerPosition();
        out.scale = await current.scaleFactor();
        out.visible = await current.isVisible();
        const splash = await group.getByLabel("splashscreen");
        out.splash = [splash.label, await splash.isVisible()];
        out.nowhere = await group.getByLabel("panneau-4");
        out.errors = [
          await current.setSize(-1, 10).then(() => "resolved", (e) => e),
          await current.startResizeDragging("Up").then(() => "resolved", (e) => e),
        ];
        return out;
    )js"));
    EXPECT_EQ(out["label"], "main");
    EXPECT_EQ(out["title"], "Ordovan — essai");
    // The title is read once through the page interface and once from the Qt window, so an
    // interface that merely echoed its own value would not pass.
    EXPECT_EQ(main_window->windowTitle(), QStringLiteral("Ordovan — essai"));
    EXPECT_EQ(out["maximized"], true);
    EXPECT_EQ(out["toggled"], false);
    // The inner size equals the requested 900 by 600, so setSize and innerSize measure the same
    // area.
    EXPECT_EQ(out["size"], Json::parse(R"({"width": 900, "height": 600})"));
    EXPECT_EQ(out["position"], Json::parse(R"({"x": 40, "y": 30})"));
    EXPECT_EQ(out["scale"], 1.0);
    EXPECT_EQ(out["visible"], true);
    // Nothing has hidden the splash window at this point, so a page in the main window can find it
    // by label and see it as visible.
    EXPECT_EQ(out["splash"], Json::parse(R"(["splashscreen", true])"));
    // An unknown label resolves to null. It is not an error, so a page can use this call to ask
    // whether a window exists.
    EXPECT_EQ(out["nowhere"], nullptr);
    // Both calls are rejected because of their arguments: a negative width, and a direction the
    // shell does not know.
    EXPECT_EQ(out["errors"],
              Json::array({"invalid window size -1 x 10", "unknown resize direction `Up`"}));

    // Minimize and restore, and a change on another window by label.
    const Json restored = run_async("main", QStringLiteral(R"js(
        const group = window.ordovanShell.window;
        await group.getCurrent().minimize();
        const minimized = await group.getCurrent().isMinimized();
        await group.getCurrent().unminimize();
        const splash = await group.getByLabel("splashscreen");
        await splash.hide();
        return [minimized, await group.getCurrent().isMinimized(), await splash.isVisible()];
    )js"));
    // In order: minimized after minimize(), no longer minimized after unminimize(), and the splash
    // window hidden by a call from the main page.
    EXPECT_EQ(restored, Json::parse("[true, false, false]"));
    EXPECT_FALSE(shell_window("splashscreen")->isVisible());
}

// Answers the next dialog that opens over `parent` with `answer`.
template <typename Dialog>
void answer_dialog(QWidget* parent, std::function<void(Dialog&)> answer) {
    Dialog* dialog = nullptr;
    // The dialog must exist as a child of `parent` and also be visible, since the object is
    // created before it is shown. If none appears, the assertion returns from this helper without
    // calling `answer`.
    ASSERT_TRUE(wait_until([&] {
        dialog = parent->findChild<Dialog*>();
        return dialog != nullptr && dialog->isVisible();
    }));
    // Window-modal means the dialog blocks the window that asked and its parents, while unrelated
    // windows stay usable.
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    answer(*dialog);
    // Waiting for the old dialog to disappear keeps the next call's search from finding it again.
    wait_until([&] { return parent->findChild<Dialog*>() == nullptr; }, 5s);
}

// Chooses `selection` (names in the dialog's folder) once the dialog shows that folder.
void choose(QFileDialog& dialog, const QString& selection) {
    // The file dialog's model reads folders in the background, so the folder is empty at first.
    // The wait below lets the entries arrive before a name is typed.
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(wait_until(
        [&] { return model->rowCount(model->index(dialog.directory().absolutePath())) > 0; }));
    // As the user would: type the name into the focused file name field.
    auto* name_field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name_field, nullptr);
    name_field->setText(selection);
    // QFileDialog declares accept() as protected, while in QDialog it is public. The call goes
    // through the base reference, and because the function is virtual the file dialog's own
    // version still runs.
    static_cast<QDialog&>(dialog).accept();
}

TEST_F(PageInterface, DialogsAreModalToTheCallerAndAnswerWhatTheUserChose) {
    // Native dialogs would not be Qt widgets with children that can be searched. This makes Qt
    // draw its own, so that the helpers above can find the fields and buttons.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TempDir dir;
    write_file(dir / "one.csv", "1");
    write_file(dir / "two.csv", "2");
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    auto* main_window = shell_window("main");
    // The call is started without waiting for it, because its promise settles only after the
    // dialog is closed. `answer` then plays the user, and the outcome is collected from
    // `window.answer`. Awaiting the call directly would block before anyone could press a button.
    const auto ask = [&](const QString& call, auto answer) {
        evaluate("main",
                 QStringLiteral(
                     "window.answer = undefined; %1.then("
                     "(v) => window.answer = {value: v}, (e) => window.answer = {error: e}); 0")
                     .arg(call));
        answer();
        // The outcome is wrapped in an object, so even a null result becomes {value: null} and can
        // be told apart from the undefined set at the start.
        EXPECT_TRUE(wait_until([] {
            auto done = evaluate("main", QStringLiteral("window.answer !== undefined"));
            return done && done->toBool();
        }));
        return Json::parse(evaluate("main", QStringLiteral("JSON.stringify(window.answer)"))
                               ->toString()
                               .toStdString());
    };
    const QString dialog = QStringLiteral("window.ordovanShell.dialog");
    const std::string one = (dir / "one.csv").string();
    const std::string two = (dir / "two.csv").string();

    // Without `multiple`, the answer is one absolute path as a plain string, although only the
    // file's name was typed. With `multiple`, the next call gets an array.
    EXPECT_EQ(
        ask(dialog + QStringLiteral(
                         ".open({defaultPath: %1, filters: [{name: 'CSV', extensions: ['csv']}]})")
                         .arg(js_string(dir.path().string())),
            [&] {
                answer_dialog<QFileDialog>(main_window, [&](QFileDialog& d) {
                    // The page's name and extension list become one Qt filter: 'CSV' with ['csv']
                    // gives "CSV (*.csv)".
                    EXPECT_EQ(d.nameFilters(), QStringList(QStringLiteral("CSV (*.csv)")));
                    choose(d, QStringLiteral("one.csv"));
                });
            }),
        Json({{"value", one}}));
    EXPECT_EQ(ask(dialog + QStringLiteral(".open({multiple: true, defaultPath: %1})")
                               .arg(js_string(dir.path().string())),
                  [&] {
                      answer_dialog<QFileDialog>(main_window, [&](QFileDialog& d) {
                          // Several files are typed as separately quoted names with a space
                          // between them, the form Qt's file name field splits into a list.
                          choose(d, QStringLiteral("\"one.csv\" \"two.csv\""));
                      });
                  }),
              Json({{"value", Json::array({one, two})}}));
    // Cancelling is a normal outcome: the promise resolves with null and is not rejected.
    EXPECT_EQ(
        ask(dialog + QStringLiteral(".save({title: 'Exporter'})"),
            [&] { answer_dialog<QFileDialog>(main_window, [](QFileDialog& d) { d.reject(); }); }),
        Json({{"value", nullptr}}));
    // `ask` offers Yes, and pressing it answers true. `confirm`, tested next, has a Cancel button
    // that answers false.
    EXPECT_EQ(ask(dialog + QStringLiteral(".ask('Supprimer ?', {kind: 'warning'})"),
                  [&] {
                      answer_dialog<QMessageBox>(main_window, [](QMessageBox& box) {
                          EXPECT_EQ(box.text(), QStringLiteral("Supprimer ?"));
                          box.button(QMessageBox::Yes)->click();
                      });
                  }),
              Json({{"value", true}}));
    EXPECT_EQ(ask(dialog + QStringLiteral(".confirm('Continuer ?')"),
                  [&] {
                      answer_dialog<QMessageBox>(main_window, [](QMessageBox& box) {
                          box.button(QMessageBox::Cancel)->click();
                      });
                  }),
              Json({{"value", false}}));
    // A message has nothing to decide, so pressing Ok resolves with null and not with true.
    EXPECT_EQ(ask(dialog + QStringLiteral(".message('Terminé')"),
                  [&] {
                      answer_dialog<QMessageBox>(main_window, [](QMessageBox& box) {
                          box.button(QMessageBox::Ok)->click();
                      });
                  }),
              Json({{"value", nullptr}}));
    // An unknown kind is refused as an argument, so no dialog is expected and the user's part is
    // an empty function.
    EXPECT_EQ(
        ask(dialog + QStringLiteral(".message('x', {kind: 'fatal'})"), [] {}),
        Json(
            {{"error",
              R"(invalid args `kind` for command `dialog.message`: expected "info", "warning" or "error")"}}));
}

TEST_F(PageInterface, EventsRoundTripBetweenWindowsAndWindowNotificationsArrive) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    // A second window with the same page, so that events can be followed from one window to the
    // other.
    ASSERT_TRUE(app.open_window("panneau-1", page_url));
    // Each event is stored as a pair of name and payload, in order of arrival. `counted` is added
    // and at once removed again, so a later "ping" must leave `seenOnce` undefined.
    const QString listen = QStringLiteral(R"js(
        window.seen = [];
        const shell = window.ordovanShell;
        for (const name of ["ping", "ordovan://resized", "ordovan://destroyed",
                            "ordovan://files-dropped", "ordovan://close-requested"]) {
          await shell.event.listen(name, (e) => window.seen.push([e.event, e.payload]));
        }
        const counted = () => window.seenOnce = (window.seenOnce || 0) + 1;
        await shell.event.listen("ping", counted);
        shell.event.unlisten("ping", counted);
        return null;
    )js");
    // Both windows must be listening before the event is emitted, or an early "ping" would be lost
    // to the later one.
    run_async("main", listen);
    run_async("panneau-1", listen);
    run_async(
        "panneau-1",
        QStringLiteral(
            "await window.ordovanShell.event.emit('ping', {from: 'panneau-1'}); return null;"));
    const auto seen = [](std::string_view label) {
        return Json::parse(evaluate(label, QStringLiteral("JSON.stringify(window.seen)"))
                               ->toString()
                               .toStdString());
    };
    // The event reaches the page that sent it as well as the other window, so the wait covers both
    // lists.
    ASSERT_TRUE(
        wait_until([&] { return seen("main").size() >= 1 && seen("panneau-1").size() >= 1; }));
    // "ping" has to be the very first entry. Any window notification that arrived before it would
    // take index 0 and fail the comparison.
    EXPECT_EQ(seen("main")[0], Json::parse(R"(["ping", {"from": "panneau-1"}])"));
    EXPECT_EQ(seen("panneau-1")[0], Json::parse(R"(["ping", {"from": "panneau-1"}])"));
    // The main page has received its "ping" by now, so a listener that was still registered would
    // have set the counter.
    EXPECT_EQ(evaluate("main", QStringLiteral("window.seenOnce === undefined"))->toBool(), true);

    // The panel takes files dropped on it and tells its page.
    auto* panel_window = shell_window("panneau-1");
    // The events below keep only a pointer to this object, so it has to outlive both of them.
    QMimeData files;
    // The space and the accented letter get percent-encoded in a file URL. The page must receive
    // the decoded path, as checked further down.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/échantillon 1.csv"))});
    // A drop follows a drag-enter, so both are sent in that order. sendEvent delivers at once,
    // which means the drop's accepted state can be read right after it.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel_window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel_window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Resizing from the page tells the page its new size.
    run_async("panneau-1",
              QStringLiteral(
                  "await window.ordovanShell.window.getCurrent().setSize(640, 480); return null;"));
    // The wait looks for a width of 640 and not just for any resize, because a window can report
    // other sizes before it reaches the requested one.
    ASSERT_TRUE(wait_until([&] {
        for (const Json& entry : seen("panneau-1")) {
            if (entry[0] == "ordovan://resized" && entry[1]["width"] == 640) return true;
        }
        return false;
    }));
    // If nothing was dropped this stays null, and the comparisons below fail.
    Json dropped;
    for (const Json& entry : seen("panneau-1")) {
        if (entry[0] == "ordovan://files-dropped") dropped = entry[1];
    }
    EXPECT_EQ(dropped["label"], "panneau-1");
    EXPECT_EQ(dropped["paths"], Json::array({"/tmp/échantillon 1.csv"}));

    // Closing the panel: its page hears the request, the main page hears it is gone.
    panel_window->close();
    // The news is looked for in the main page's list, since the panel's own page goes away with
    // its window.
    ASSERT_TRUE(wait_until([&] {
        const Json main_seen = seen("main");
        return std::ranges::any_of(main_seen,
                                   [](const Json& e) { return e[0] == "ordovan://destroyed"; });
    }));
    Json gone;
    for (const Json& entry : seen("main")) {
        if (entry[0] == "ordovan://destroyed") gone = entry[1];
    }
    // The payload carries just the label, which is how a page learns which window is gone.
    EXPECT_EQ(gone, Json::parse(R"({"label": "panneau-1"})"));
}

}  // namespace
}  // namespace ordovan::testing
