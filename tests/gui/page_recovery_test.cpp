// A page whose process ends, or stops answering, comes back by itself; a page that keeps ending
// gives way to a notice that brings it back on request.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QWebEnginePage>

#include <algorithm>

#include "gui/window_harness.h"
#include "platform/diagnostics.h"
#include "platform/process.h"
#include "shell/qt/shell_window.h"

namespace ordovan::testing {
namespace {

const QString page_url = QStringLiteral("http://localhost:8001/page.html");
const QString notice_prefix = QStringLiteral("ordovan://app/notice_ordovan.html");

QWebEnginePage& page_of(std::string_view label) {
    return *shell_window(label)->page();
}

// Ends the window's page process as the system would, and waits until the window is given a
// page again.
void end_page_process(std::string_view label) {
    const qint64 process = page_of(label).renderProcessPid();
    ASSERT_GT(process, 0);
    ASSERT_TRUE(platform::kill_process_tree(process).has_value());
    ASSERT_TRUE(wait_until([&] { return page_of(label).renderProcessPid() != process; }));
}

// The window shows the interface page again, and its channel answers.
::testing::AssertionResult back_with_channel(std::string_view label) {
    if (!wait_for_page(label, page_url)) return ::testing::AssertionFailure() << "no page";
    const platform::Json answer =
        run_async(label, QStringLiteral("return await window.ordovanShell.app.getName();"));
    if (answer != platform::Json("ordovan")) {
        return ::testing::AssertionFailure() << "the channel answered " << answer.dump();
    }
    return ::testing::AssertionSuccess();
}

class PageRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        server.page("/page.html", R"(<!DOCTYPE html><html><body><p>interface</p><script>
            window.ordovanShell.event.listen("pendant", (e) => { window.got = e.payload; });
            </script></body></html>)");
    }
    TestPageServer server;
};

TEST_F(PageRecovery, AnEndedPageComesBackWithItsChannel) {
    platform::CapturedLines lines;
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    // Events sent while the page is away wait for the page that comes back.
    end_page_process("main");
    ASSERT_TRUE(app.shell().find_window("main")->emit_event("pendant", 1).has_value());
    ASSERT_TRUE(back_with_channel("main"));
    EXPECT_TRUE(wait_until([] {
        auto got = evaluate("main", QStringLiteral("window.got"));
        return got && got->toInt() == 1;
    }));
    const auto printed = lines.output();
    EXPECT_TRUE(std::ranges::any_of(printed, [](const std::string& line) {
        return line.starts_with("[App] Page arrêtée dans main : killed (code de sortie");
    })) << printed.size();
}

TEST_F(PageRecovery, APageThatKeepsEndingGivesWayToANotice) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(app.open_window("panneau-1", page_url));
    for (int ended = 1; ended <= 3; ++ended) {
        SCOPED_TRACE(ended);
        end_page_process("panneau-1");
        ASSERT_TRUE(back_with_channel("panneau-1"));
    }
    end_page_process("panneau-1");
    ASSERT_TRUE(
        wait_until([] { return page_of("panneau-1").url().toString().startsWith(notice_prefix); }));
    ASSERT_TRUE(wait_until([] {
        auto button =
            evaluate("panneau-1", QStringLiteral("document.getElementById('action').textContent"));
        return button && button->toString() == QStringLiteral("Recharger");
    }));
    screenshot("page-stopped-notice");
    evaluate("panneau-1", QStringLiteral("document.getElementById('action').click()"));
    EXPECT_TRUE(back_with_channel("panneau-1"));
}

// A page caught in an endless loop: the other windows and their channel go on, and the user is
// offered to reload it, which ends the loop.
TEST_F(PageRecovery, AStuckPageIsOfferedToTheUser) {
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    ASSERT_TRUE(app.open_window("panneau-1", page_url));
    evaluate("main", QStringLiteral("setTimeout(() => { while (true) {} }, 0)"));

    QPushButton* reload = nullptr;
    ASSERT_TRUE(wait_until(
        [&] {
            reload = shell_window("main")->findChild<QPushButton*>(QStringLiteral("reload"));
            return reload != nullptr && reload->isVisible();
        },
        30s));
    EXPECT_TRUE(back_with_channel("panneau-1"));
    screenshot("unresponsive-offer");
    reload->click();
    EXPECT_TRUE(back_with_channel("main"));
    EXPECT_FALSE(reload->isVisible());
}

}  // namespace
}  // namespace ordovan::testing
