// What a browser tab does for its page, every shell window does: print, find in page, full
// screen, the answers to permission requests and the clipboard, the context menu, developer tools
// and the page keys, each seen in the frameless main window and in a panel window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QScreen>
#include <QTest>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>

#include <filesystem>

#include "gui/page_input.h"
#include "gui/window_harness.h"
#include "platform/diagnostics.h"
#include "shell/qt/shell_window.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

using platform::Json;
using shell::qt::ShellWindow;

const QString main_url = QStringLiteral("http://localhost:8001/page.html");
// Same HTML as the main page under another path, so a script that reads location.pathname gives a
// different text in each window.
const QString panel_url = QStringLiteral("http://localhost:8001/static/panneau_detache.html");

// A page with words to find, a field to type in and a box that asks for full screen when clicked.
// It counts its loads in the window's session.
constexpr const char* page_html = R"(<!DOCTYPE html><html><body>
    <h1>Isotopes du plomb</h1>
    <p>isotope radiogénique, isotope stable, isotope</p>
    <input id="field" style="width: 300px; font: 16px monospace" spellcheck="true">
    <div id="box" style="width: 200px; height: 120px; background: #8ab">box</div>
    <script>
    sessionStorage.loads = Number(sessionStorage.loads || 0) + 1;
    document.getElementById("box").onclick = (event) => event.target.requestFullscreen();
    </script></body></html>)";

// gtest builds a new fixture for each test, so page replies and load counts do not carry over. The
// tests create the shell as a local of the test body, which means it is destroyed before the
// fixture's server and its pages can be served for as long as a window exists.
class BrowserTab : public ::testing::Test {
protected:
    TestPageServer server;

    // The replies have to be in place before a test constructs its shell, because the shell is
    // given the page's address right there and loads it.
    void SetUp() override {
        server.page("/page.html", page_html);
        server.page("/static/panneau_detache.html", page_html);
    }

    // The shell with its main window and a panel window on the page; both labels.
    std::vector<std::string> open_windows(ShellUnderTest& app) {
        // EXPECT and not ASSERT: gtest's fatal assertions need a function returning void. A failed
        // load is recorded here, and the caller still gets both labels and goes on.
        EXPECT_TRUE(wait_for_page("main", main_url));
        EXPECT_TRUE(app.open_window("panneau-1", panel_url));
        return {"main", "panneau-1"};
    }
};

// Two routes lead to the same dialog: window.print() from the page of the main window, then Ctrl+P
// in the panel. The first dialog is cancelled, the second is carried through to a file.
TEST_F(BrowserTab, PrintOpensThePrintDialogOfTheWindowAndPrintsToPdf) {
    TempDir dir;
    ShellUnderTest app(main_url.toStdString());
    const auto labels = open_windows(app);

    // window.print() in the main window: its dialog, modal to it alone.
    // It returns at once; the dialog answers later.
    EXPECT_EQ(evaluate("main", QStringLiteral("window.print(); 'asked'"))->toString(), "asked");
    QPrintDialog* dialog = nullptr;
    // The lambda assigns and tests in one step, so when the wait succeeds the pointer already
    // holds the dialog that was found.
    ASSERT_TRUE(wait_until([&] { return (dialog = open_print_dialog()) != nullptr; }));
    EXPECT_EQ(dialog->parentWidget(), &window_of("main"));
    // Window modality blocks the dialog's parent window and leaves other top-level windows usable.
    // Application modality would also block the panel.
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Meanwhile the other window's channel answers.
    EXPECT_EQ(
        run_async("panneau-1",
                  QStringLiteral("return await window.ordovanShell.invoke('get_app_language');"),
                  5s),
        Json("fr"));
    dialog->reject();
    // The first dialog must be gone before the print key is tried, or the next search could find
    // it again and take it for the panel's.
    ASSERT_TRUE(wait_until([] { return open_print_dialog() == nullptr; }));
    // Still one load: printing and cancelling did not reload the page. Session storage holds
    // strings, hence "1".
    EXPECT_EQ(evaluate("main", QStringLiteral("sessionStorage.loads"))->toString(), "1");

    // The print key in the panel window, printed to a PDF file through the dialog.
    focus(window_of("panneau-1"));
    press(window_of("panneau-1"), Qt::Key_P, Qt::ControlModifier);
    // The pointer is reused for the panel's dialog; the parent check that follows proves the key
    // acted on the focused window and not on the main one.
    ASSERT_TRUE(wait_until([&] { return (dialog = open_print_dialog()) != nullptr; }));
    EXPECT_EQ(dialog->parentWidget(), &window_of("panneau-1"));
    const std::filesystem::path pdf = dir / "page.pdf";
    ASSERT_TRUE(print_to_pdf(*dialog, pdf));
    // The file is polled until it is complete, since it may appear on disk before its last bytes
    // are written.
    ASSERT_TRUE(wait_until([&] { return is_whole_pdf(pdf); }));
}

TEST_F(BrowserTab, FindBarCountsMatchesAndKeepsClearOfThePagesTitleBar) {
    ShellUnderTest app(main_url.toStdString());
    for (const std::string& label : open_windows(app)) {
        SCOPED_TRACE(label);
        ShellWindow& window = window_of(label);
        focus(window);
        press(window, Qt::Key_F, Qt::ControlModifier);
        // Looked up once, without polling: the bar has to exist by the time the key press returns,
        // and just its visibility is waited for.
        auto* bar = window.findChild<QWidget*>(QStringLiteral("findBar"));
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(wait_until([&] { return bar->isVisible(); }, 5s));
        auto* text = bar->findChild<QLineEdit*>(QStringLiteral("findText"));
        auto* count = bar->findChild<QLabel*>(QStringLiteral("findCount"));
        QTest::keyClicks(text, QStringLiteral("isotope"));
        // The engine answers a search asynchronously, so the label is polled until it shows the
        // expected position and total.
        const auto counted = [&](const char* expected) {
            return wait_until([&] { return count->text() == QLatin1String(expected); }, 5s);
        };
        // Three in the text and one in the title, whatever the case.
        EXPECT_TRUE(counted("1/4")) << count->text().toStdString();
        // Return and F3 go forward, the same keys with Shift go back. The position therefore runs
        // 1, 2, 1, 2, 1 while the total stays at 4, and a key that did nothing would leave the
        // previous number and fail.
        press(window, Qt::Key_Return);
        EXPECT_TRUE(counted("2/4")) << count->text().toStdString();
        press(window, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_TRUE(counted("1/4")) << count->text().toStdString();
        press(window, Qt::Key_F3);
        EXPECT_TRUE(counted("2/4")) << count->text().toStdString();
        press(window, Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_TRUE(counted("1/4")) << count->text().toStdString();

        // Over the bottom of the page, in its right-hand corner.
        const QRect page = window.view()->geometry();
        EXPECT_TRUE(page.contains(bar->geometry())) << label;
        // The bar must start below the page's middle and right of it. With a page of 1000 by 600
        // at the origin, the centre is (499, 299), so its top is at least 300 and its left at
        // least 500, far from a title bar drawn by the page.
        EXPECT_GT(bar->geometry().top(), page.center().y());
        EXPECT_GT(bar->geometry().left(), page.center().x());
        if (label == "main") {
            wait_until([] { return false; }, 500ms);  // let it paint
            screenshot("find-bar");
        }

        press(window, Qt::Key_Escape);
        EXPECT_TRUE(wait_until([&] { return !bar->isVisible(); }, 5s));
        // Keyboard input has to return to the page once the bar closes. Focus may sit on the view
        // or on the inner widget that receives the page's input, and either one will do.
        EXPECT_TRUE(window.view()->hasFocus() || page_input(window).hasFocus());
    }
}

TEST_F(BrowserTab, PermissionRequestsSettleAtOnceAndEachRefusalIsReportedOnce) {
    // Capturing starts before the shell exists, so the lines it prints while starting are included
    // too.
    platform::CapturedLines lines;
    ShellUnderTest app(main_url.toStdString());
    for (const std::string& label : open_windows(app)) {
        SCOPED_TRACE(label);
        // Code 1 is the geolocation API's permission denial. Any other error returns its message,
        // so a position that is merely unavailable does not pass for a refusal. The page times
        // both requests itself: a prompt left waiting would exceed the second allowed.
        const Json answers = run_async(label, QStringLiteral(R"js(
            const started = performance.now();
            const notification = await Notification.requestPermission();
            const position = await new Promise((resolve) =>
                navigator.geolocation.getCurrentPosition(() => resolve("granted"),
                    (error) => resolve(error.code === 1 ? "denied" : error.message)));
            return {notification, position, fast: performance.now() - started < 1000};
        )js"),
                                       5s);
        EXPECT_EQ(answers, Json::parse(R"({"notification": "denied", "position": "denied",
                                           "fast": true})"));
    }
    std::vector<std::string> reported;
    for (const std::string& line : lines.output()) {
        if (line.starts_with("[Permissions]")) reported.push_back(line);
    }
    // Two windows asking for two permissions make four refusals but two lines: a type is reported
    // once for the whole shell, not once per window. The order is that of the requests in the
    // script, notifications first.
    EXPECT_EQ(reported,
              (std::vector<std::string>{
                  "[Permissions] Demande refusée : notifications (http://localhost:8001)"
                  " ; les suivantes de ce type ne sont pas signalées",
                  "[Permissions] Demande refusée : géolocalisation (http://localhost:8001)"
                  " ; les suivantes de ce type ne sont pas signalées"}));
}

TEST_F(BrowserTab, ClipboardRoundTripsInPagesOfTheBackendOnly) {
    ShellUnderTest app(main_url.toStdString());
    open_windows(app);
    // The same page from another origin.
    ASSERT_TRUE(app.open_window("panneau-2", QStringLiteral("http://127.0.0.1:8001/page.html")));
    // The path is part of the text, so a window that read back what an earlier window wrote would
    // fail. The main window, for instance, must read "δ13C ‰ /page.html". The non-ASCII signs
    // check the encoding on the way.
    const QString round_trip = QStringLiteral(R"js(
        await navigator.clipboard.writeText("δ13C ‰ " + location.pathname);
        return await navigator.clipboard.readText();
    )js");
    // In panneau-2 the write is refused first, so the script ends there and the read is not tried;
    // the rejection comes back as an object with an "error" member.
    for (const auto& [label, expected] : std::vector<std::pair<std::string, Json>>{
             {"main", "δ13C ‰ /page.html"},
             {"panneau-1", "δ13C ‰ /static/panneau_detache.html"},
             {"panneau-2", {{"error", "NotAllowedError: Write permission denied."}}}}) {
        SCOPED_TRACE(label);
        // The asynchronous clipboard API rejects calls from a document without focus, so without
        // this step a backend page could be refused for the wrong reason.
        focus(window_of(label));
        EXPECT_EQ(run_async(label, round_trip, 5s), expected);
    }
}

// A frame of another origin in a page of the backend gets none of the clipboard, not even after
// the user clicks into it; the page itself may again once the frame is gone.
TEST_F(BrowserTab, AFrameOfAnotherOriginNeverReachesTheClipboard) {
    // The parent keeps what the frame posts in window.frameSaid, which stays undefined until then.
    // The test can read the parent's variable, whereas the frame is of another origin.
    server.page("/with-frame.html", R"(<!DOCTYPE html><html><body style="margin:0">
        <p>parent text</p><iframe id="frame" src="http://127.0.0.1:8001/frame.html"
                style="border:0; width:400px; height:300px"></iframe>
        <script>addEventListener("message", (e) => { window.frameSaid = e.data; });</script>
        </body></html>)");
    // The button is as large as the frame, so a click on the frame element lands on it. One click
    // tries paste, copy, copy through a blank inner frame, and the asynchronous read. A read that
    // does not settle within two seconds yields "no answer", which differs from the expected
    // "refused".
    server.page("/frame.html", R"(<!DOCTYPE html><html><body style="margin:0">
        <button id="go" style="width:400px; height:300px; background:#8ab">go</button><textarea id="t"></textarea>
        <script>
        document.getElementById("go").onclick = async () => {
          const field = document.getElementById("t");
          field.focus();
          const pasted = document.execCommand("paste") ? field.value : "refused";
          field.value = "written by the frame";
          field.select();
          const copied = document.execCommand("copy");
          // Nor through a document of its own that it makes.
          let copiedInside;
          try {
            const inner = document.createElement("iframe");
            document.body.append(inner);
            const other = inner.contentDocument;
            other.body.textContent = "written through a blank frame";
            other.getSelection().selectAllChildren(other.body);
            copiedInside = other.execCommand("copy");
          } catch (error) {
            copiedInside = String(error);
          }
          const late = new Promise((resolve) => setTimeout(() => resolve("no answer"), 2000));
          const read = navigator.clipboard === undefined
              ? "refused"
              : await Promise.race([navigator.clipboard.readText(), late]).catch(() => "refused");
          parent.postMessage({pasted, copied, copiedInside, read}, "*");
        };
        </script></body></html>)");
    const QString page = QStringLiteral("http://localhost:8001/with-frame.html");
    ShellUnderTest app(page.toStdString());
    ASSERT_TRUE(wait_for_page("main", page));
    // A known text is put in place before the click, so the final check can tell whether one of
    // the frame's writes got through.
    QApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    focus(window_of("main"));
    // A real mouse click gives the frame the user activation that browsers ask for before
    // clipboard access; calling the handler from a script would test a weaker case.
    click("main", QStringLiteral("frame"));
    ASSERT_TRUE(wait_until([] {
        return evaluate("main", QStringLiteral("window.frameSaid !== undefined"))->toBool();
    }));
    const Json said =
        Json::parse(evaluate("main", QStringLiteral("JSON.stringify(window.frameSaid)"))
                        ->toString()
                        .toStdString());
    // "copiedInside" has to be exactly false: if the inner frame threw an exception, its text
    // would stand here and fail the comparison.
    EXPECT_EQ(said, Json::parse(R"({"pasted": "refused", "copied": false, "copiedInside": false,
                                    "read": "refused"})"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's own text"));
}

TEST_F(BrowserTab, FullScreenForAnElementAndBackToTheWindowsGeometry) {
    ShellUnderTest app(main_url.toStdString());
    for (const std::string& label : open_windows(app)) {
        SCOPED_TRACE(label);
        ShellWindow& window = window_of(label);
        // Moves the window off the origin and keeps its size, so that a return to the wrong place
        // shows up in the geometry.
        window.setGeometry(QRect(QPoint(60, 70), window.size()));
        focus(window);
        const QRect before = window.geometry();
        const QRect screen = window.screen()->geometry();
        // If the window already filled the screen, the later check for the restored geometry would
        // pass without proving anything.
        ASSERT_NE(before, screen);
        // Left by Esc, then by the page itself.
        for (const bool by_the_page : {false, true}) {
            click(label, QStringLiteral("box"));
            ASSERT_TRUE(wait_until([&] { return window.isFullScreen(); }, 5s));
            // What the window manager does, which the tests' display has none of.
            window.setGeometry(screen);
            // The window's state and the page's state change separately, so the page is also
            // waited for before leaving full screen is tried.
            EXPECT_TRUE(wait_until(
                [&] {
                    return evaluate(label, QStringLiteral("document.fullscreenElement?.id ?? ''"))
                               ->toString() == QStringLiteral("box");
                },
                5s));
            if (by_the_page) {
                // The trailing 0 makes the script's value a plain number instead of the promise
                // that exitFullscreen returns.
                evaluate(label, QStringLiteral("document.exitFullscreen(); 0"));
            } else {
                press(window, Qt::Key_Escape);
            }
            ASSERT_TRUE(wait_until([&] { return !window.isFullScreen(); }, 5s));
            // Polled apart from the full-screen flag, since the old geometry may come back after
            // the flag clears. The second pass starts from this restored geometry, so the same
            // "before" serves both.
            EXPECT_TRUE(wait_until([&] { return window.geometry() == before; }, 5s))
                << window.geometry().x() << "," << window.geometry().y() << " "
                << window.geometry().width() << "x" << window.geometry().height();
            EXPECT_TRUE(wait_until(
                [&] {
                    return evaluate(label, QStringLiteral("document.fullscreenElement === null"))
                        ->toBool();
                },
                5s));
        }
    }
}

TEST_F(BrowserTab, ReloadAndZoomKeys) {
    ShellUnderTest app(main_url.toStdString());
    for (const std::string& label : open_windows(app)) {
        SCOPED_TRACE(label);
        ShellWindow& window = window_of(label);
        focus(window);
        // During a reload the script may get no answer; the empty string then matches no expected
        // count and the surrounding wait tries again. Session storage survives a reload and
        // belongs to one window, so each window counts 1 at first, 2 after F5 and 3 after Ctrl+R.
        const auto loads = [&] {
            const auto value = evaluate(label, QStringLiteral("sessionStorage.loads"), 2s);
            return value ? value->toString() : QString();
        };
        press(window, Qt::Key_F5);
        EXPECT_TRUE(wait_until([&] { return loads() == QStringLiteral("2"); }, 10s));
        press(window, Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(wait_until([&] { return loads() == QStringLiteral("3"); }, 10s));

        // The zoom the shell has set is the one the page shows.
        const auto zoomed = [&](double factor) {
            // Both sides must agree: the view's zoom factor and the ratio the page sees. The ratio
            // equals the zoom factor on a display whose own scale is 1.
            return wait_until(
                [&] {
                    const auto ratio = evaluate(label, QStringLiteral("window.devicePixelRatio"));
                    return qFuzzyCompare(window.view()->zoomFactor(), factor) && ratio &&
                           std::abs(ratio->toDouble() - factor) < 0.001;
                },
                5s);
        };
        // Qt counts 120 units per wheel notch, positive away from the user, so wheel(-20) sends
        // -2400 in a single event. The event goes straight to the widget that takes the page's
        // input, with Ctrl held.
        const auto wheel = [&](int notches) {
            QWidget& input = page_input(window);
            const QPoint at(50, 50);
            QWheelEvent event(at, input.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&input, &event);
        };
        press(window, Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_TRUE(zoomed(1.1));
        // Keys and wheel walk the same ladder of steps: from 1.1 one notch leads to 1.25, and
        // Ctrl+Minus goes back to 1.1.
        wheel(1);
        EXPECT_TRUE(zoomed(1.25));
        press(window, Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_TRUE(zoomed(1.1));
        // Twenty notches are more than the ladder has, so the zoom stops at its lower end, 0.5.
        // The same number upwards from 1.0 stops at 2.0.
        wheel(-20);
        EXPECT_TRUE(zoomed(0.5));
        press(window, Qt::Key_0, Qt::ControlModifier);
        EXPECT_TRUE(zoomed(1.0));
        wheel(20);
        EXPECT_TRUE(zoomed(2.0));
        press(window, Qt::Key_0, Qt::ControlModifier);
        EXPECT_TRUE(zoomed(1.0));
    }
}

// The menu's entries, separators as "".
QStringList entries_of(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << action->text();
    return texts;
}

// The menu is found by its object name, so an earlier one must be gone first, or it could be
// returned in place of the new one. The result is null when none turned up within five seconds,
// which callers check.
QMenu* open_context_menu(const std::string& label, const QString& element_id, int from_left = -1) {
    click(label, element_id, Qt::RightButton, from_left);
    QMenu* menu = nullptr;
    wait_until(
        [&] {
            menu = window_of(label).findChild<QMenu*>(QStringLiteral("pageContextMenu"));
            return menu != nullptr && menu->isVisible();
        },
        5s);
    return menu;
}

void close_menu(QMenu* menu) {
    // QPointer turns null when the menu object is destroyed, and that is what the wait looks for:
    // a menu merely hidden would still be found by name. The caller's raw pointer is no longer
    // usable after this.
    QPointer<QMenu> open = menu;
    menu->close();
    wait_until([&] { return open.isNull(); }, 5s);
}

TEST_F(BrowserTab, ContextMenuOffersEditingAndSpellingOnly) {
    ShellUnderTest app(main_url.toStdString());
    for (const std::string& label : open_windows(app)) {
        SCOPED_TRACE(label);
        ShellWindow& window = window_of(label);
        focus(window);
        click(label, QStringLiteral("field"));
        // The configured language is French: its dictionary checks the field.
        QTest::keyClicks(&page_input(window), QStringLiteral("isotpoe "));
        // Right on the misspelled word, once the dictionary has checked it.
        QMenu* menu = nullptr;
        // Spell checking runs in the background and an open menu does not gain suggestions later.
        // Each attempt therefore closes the last menu and right-clicks again until "isotope" is
        // offered; the menu that has it stays open to be read.
        ASSERT_TRUE(wait_until(
            [&] {
                if (menu != nullptr) close_menu(menu);
                // 20 pixels from the left falls inside the seven letters of the misspelled word in
                // the field's 16-pixel monospace font. A click further right could miss the word
                // and bring no suggestion.
                menu = open_context_menu(label, QStringLiteral("field"), 20);
                return menu != nullptr && entries_of(*menu).contains(QStringLiteral("isotope"));
            },
            20s));
        // The list is compared from its first separator on, because the suggestions before it
        // depend on the dictionary. For example "isotope", "", "Cut", "Copy" is cut down to "",
        // "Cut", "Copy".
        const QStringList in_field = entries_of(*menu);
        EXPECT_EQ(in_field.mid(in_field.indexOf(QString())),
                  QStringList({"", "Cut", "Copy", "Paste", "Select all"}))
            << in_field.join('|').toStdString();
        close_menu(menu);

        // The box is neither editable nor selected, so the editing entries and the spelling part
        // drop out.
        menu = open_context_menu(label, QStringLiteral("box"));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(entries_of(*menu), QStringList({"Select all"}));
        close_menu(menu);

        // Without the switch, no developer tools either.
        press(window, Qt::Key_F12);
        // Absence cannot be polled for, so the key gets half a second to take effect before the
        // check.
        wait_until([] { return false; }, 500ms);
        EXPECT_EQ(window.page()->devToolsPage(), nullptr);
    }
}

TEST_F(BrowserTab, DeveloperToolsOnlyWhenAskedFor) {
    ScopedEnvironment environment;
    // Set before the shell is constructed, so the switch is already there whenever the shell reads
    // it.
    environment.set("ORDOVAN_DEVTOOLS", std::string("1"));
    ShellUnderTest app(main_url.toStdString());
    open_windows(app);
    ShellWindow& window = window_of("panneau-1");
    focus(window);
    press(window, Qt::Key_F12);
    QWebEngineView* tools = nullptr;
    // The tools open in a top-level window of their own, so the search goes through all of the
    // application's. The devtools scheme tells that view from other web views.
    ASSERT_TRUE(wait_until([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* view = qobject_cast<QWebEngineView*>(widget);
            if (view != nullptr && view->isVisible() && view->url().scheme() == "devtools") {
                tools = view;
            }
        }
        return tools != nullptr;
    }));
    // Ties the view that was found to the panel's page, which shows that F12 inspects the focused
    // window.
    EXPECT_EQ(window.page()->devToolsPage(), tools->page());

    // The tools were opened from the panel, yet the main window's menu also gains the separator
    // and "Inspect": the switch holds for the whole shell.
    QMenu* menu = open_context_menu("main", QStringLiteral("box"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries_of(*menu), QStringList({"Select all", "", "Inspect"}));
    close_menu(menu);
}

}  // namespace
}  // namespace ordovan::testing
