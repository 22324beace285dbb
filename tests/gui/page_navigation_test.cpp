// Where pages take their windows: the interface stays, links to the web go to the system's
// browser, and the backend's pages open windows of the shell without the command channel.
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "gui/page_input.h"
#include "gui/window_harness.h"
#include "platform/diagnostics.h"
#include "shell/qt/shell_window.h"

namespace ordovan::testing {
namespace {

const QString page_url = QStringLiteral("http://localhost:8001/page.html");

class PageNavigation : public ::testing::Test {
protected:
    void SetUp() override {
        server.page("/page.html", R"(<!DOCTYPE html><html><body>
            <a id="web" href="https://example.org/link">web</a>
            <a id="local" href="http://localhost:9999/">another local server</a>
            <a id="web-blank" target="_blank" href="https://example.org/blank">blank</a>
            <a id="ours-blank" target="_blank" href="/report.html">report</a>
            <a id="file" href="file:///etc/hostname">file</a>
            </body></html>)");
        server.page(
            "/report.html",
            "<!DOCTYPE html><html><head><title>Rapport</title></head><body>r</body></html>");
    }

    // As the user does: a click of the mouse, which a page may open a window in answer to.
    static void click(const char* id) { testing::click("main", QString::fromUtf8(id)); }

    // The main window shows the interface page, after whatever should have happened had time to.
    static void still_on_the_interface() {
        wait_until([] { return false; }, 500ms);
        EXPECT_EQ(shell_window("main")->page()->url(), page_url);
        EXPECT_EQ(evaluate("main", QStringLiteral("typeof window.ordovanShell"))->toString(),
                  QStringLiteral("object"));
    }

    TestPageServer server;
    RecordingOpener opener;
};

TEST_F(PageNavigation, LinksToTheWebGoToTheSystemsBrowser) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));

    click("web");
    EXPECT_TRUE(opener.wait_for("https://example.org/link")) << opener.opened();
    still_on_the_interface();

    click("local");
    EXPECT_TRUE(opener.wait_for("http://localhost:9999/")) << opener.opened();
    still_on_the_interface();

    click("web-blank");
    EXPECT_TRUE(opener.wait_for("https://example.org/blank")) << opener.opened();
    still_on_the_interface();

    // The web view tells a page's own `location.href = …` from a followed link no better.
    evaluate("main", QStringLiteral("location.href = 'https://example.org/assigned'"));
    EXPECT_TRUE(opener.wait_for("https://example.org/assigned")) << opener.opened();
    still_on_the_interface();
    EXPECT_EQ(shell_window("fenetre-1"), nullptr);
}

TEST_F(PageNavigation, TheInterfaceStaysWhateverTheScriptsAsk) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));

    for (const char* away : {"location.replace('https://example.org/replaced')",
                             "location.replace('http://localhost:9999/')",
                             "const form = document.createElement('form');"
                             "form.action = 'https://example.org/form'; form.method = 'post';"
                             "document.body.appendChild(form); form.submit();",
                             "window.open('file:///etc/hostname')", "window.open('about:blank')"}) {
        SCOPED_TRACE(away);
        evaluate("main", QString::fromUtf8(away));
        still_on_the_interface();
    }
    click("file");
    still_on_the_interface();
    EXPECT_EQ(opener.opened(), "");
    EXPECT_EQ(shell_window("fenetre-1"), nullptr);
}

TEST_F(PageNavigation, TheBackendsPagesOpenWindowsWithoutTheChannel) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    const QString report = QStringLiteral("http://localhost:8001/report.html");

    click("ours-blank");
    ASSERT_TRUE(wait_for_page("fenetre-1", report));
    shell::qt::ShellWindow* opened = shell_window("fenetre-1");
    EXPECT_TRUE(opened->isVisible());
    EXPECT_TRUE(wait_until([&] { return opened->windowTitle() == QStringLiteral("Rapport"); }));
    EXPECT_EQ(evaluate("fenetre-1", QStringLiteral("typeof window.ordovanShell"))->toString(),
              QStringLiteral("undefined"));
    EXPECT_EQ(evaluate("fenetre-1", QStringLiteral("typeof window.qt"))->toString(),
              QStringLiteral("undefined"));

    // Neither page reaches the other's script: the opener has no handle on the window, the
    // window no opener. The window's page may close it.
    EXPECT_EQ(evaluate("fenetre-1", QStringLiteral("window.opener === null"))->toBool(), true);
    evaluate("fenetre-1", QStringLiteral("window.close()"));
    EXPECT_TRUE(wait_until([] { return shell_window("fenetre-1") == nullptr; }));

    // A script opens a window only in answer to the user's click; a few, not hundreds.
    evaluate("main", QStringLiteral("window.open('/report.html')"));
    still_on_the_interface();
    EXPECT_EQ(shell_window("fenetre-1"), nullptr);
    evaluate("main", QStringLiteral(R"(document.getElementById("ours-blank").onclick = (e) => {
        e.preventDefault();
        window.second = window.open("/report.html");
    })"));
    click("ours-blank");
    ASSERT_TRUE(wait_for_page("fenetre-1", report));
    // What window.open answered leads nowhere: the window shown is another.
    EXPECT_TRUE(wait_until([] {
        return evaluate("main", QStringLiteral("window.second === null || window.second.closed"))
            ->toBool();
    }));
    EXPECT_EQ(evaluate("fenetre-1", QStringLiteral("window.opener === null"))->toBool(), true);
    still_on_the_interface();
}

// Clicks that come faster than the budget allows open a few windows, not one each; the clicks
// come back to back, well within the budget's period however slow the machine.
TEST_F(PageNavigation, ClicksOpenAFewWindowsNotOneEach) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    platform::CapturedLines lines;
    constexpr int too_many = 3;
    for (int clicks = 0; clicks < shell::page_openings_at_most + too_many; ++clicks)
        click("ours-blank");
    const auto refused = [&lines] {
        return std::ranges::count_if(lines.output(), [](const std::string& line) {
            return line.starts_with("[Navigation] Nouvelle fenêtre refusée depuis main");
        });
    };
    EXPECT_TRUE(wait_until([&] { return refused() == too_many; })) << refused();
    EXPECT_TRUE(wait_until([] {
        return shell_window(fmt::format("fenetre-{}", shell::page_openings_at_most)) != nullptr;
    }));
    EXPECT_EQ(shell_window(fmt::format("fenetre-{}", shell::page_openings_at_most + 1)), nullptr);
    still_on_the_interface();
}

}  // namespace
}  // namespace ordovan::testing
