// Detached panel windows in real windows: the page they load, their slots, their geometry, and
// the event the main page receives when the user closes one.
#include <gtest/gtest.h>

#include <QWebEnginePage>

#include <fmt/format.h>

#include <filesystem>

#include "gui/window_harness.h"
#include "main/backend_launcher.h"
#include "shell/qt/shell_window.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;

// The demo test below expects its interface at this same host and port, and its panel at the very
// address of panel_page.
const QString main_url = QStringLiteral("http://localhost:8001/main.html");
const QString panel_page = QStringLiteral("http://localhost:8001/static/panneau_detache.html");

// Runs a command from the main page and waits for its promise. Both outcomes come back as an
// object, {value: ...} when it resolves and {error: ...} when it rejects, so a refusal can be
// compared like any other answer. The command is dumped as JSON to become a quoted script string,
// while arguments is pasted in as it is and must already be an object literal. The doubled braces
// are fmt's escape for single ones.
platform::Json invoke(const std::string& command, const std::string& arguments = "{}") {
    return run_async("main", QString::fromStdString(fmt::format(
                                 R"(return await window.ordovanShell.invoke({}, {}).then(
                                        (value) => ({{value}}), (error) => ({{error}}));)",
                                 platform::Json(command).dump(), arguments)));
}

// The expected answer is given as JSON text, so a string needs its own quotes inside the raw
// literal. Parsing it makes the comparison ignore spacing.
platform::Json value(const std::string& json) {
    return {{"value", platform::Json::parse(json)}};
}

// Unlike value(), this takes the bare message, without JSON quotes.
platform::Json error(const std::string& text) {
    return {{"error", text}};
}

// The page turns its list into a string, which is parsed again here. When the script gives no
// result the answer is a null Json, which differs from an empty array, so a failed read cannot
// pass for "no events".
platform::Json closed_events() {
    auto events = evaluate("main", QStringLiteral("JSON.stringify(window.closedPanels)"));
    return events ? platform::Json::parse(events->toString().toStdString()) : platform::Json();
}

class PanelWindowsInRealWindows : public ::testing::Test {
protected:
    // As a fixture member, the server outlives the shell that each test body creates.
    TestPageServer server;
    void SetUp() override {
        // The listener is registered while the page loads, so the tests wait for the main page
        // before they open or close a panel.
        server.page("/main.html", R"(<!DOCTYPE html><html><body>main<script>
            window.closedPanels = [];
            window.ordovanShell.event.listen("fenetre-panneau-fermee",
                (event) => window.closedPanels.push(event.payload));
            </script></body></html>)");
        // Shows the query it was opened with, as the backend's page does.
        server.page("/static/panneau_detache.html", R"(<!DOCTYPE html><html><body>
            <p id="p"></p><script>
            document.getElementById("p").textContent = new URLSearchParams(location.search).get("p");
            </script></body></html>)");
    }
};

TEST_F(PanelWindowsInRealWindows, PanelPageSlotsAndTheirLimit) {
    ShellUnderTest app(main_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", main_url));

    EXPECT_EQ(invoke("fenetre_panneau_ouvrir", R"({"panneaux": ["carte", "journal"]})"),
              value(R"("panneau-1")"));
    // The names are joined with a comma, sent as %2C, and the page's URLSearchParams decodes it
    // again.
    ASSERT_TRUE(wait_for_page("panneau-1", panel_page + QStringLiteral("?p=carte%2Cjournal")));
    EXPECT_EQ(evaluate("panneau-1", QStringLiteral("document.getElementById('p').textContent"))
                  ->toString(),
              QStringLiteral("carte,journal"));
    EXPECT_EQ(evaluate("panneau-1", QStringLiteral("typeof window.ordovanShell"))->toString(),
              QStringLiteral("object"));
    auto* panel = shell_window("panneau-1");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Ordovan"));
    // No geometry was passed, so this is the default inner size.
    EXPECT_EQ(panel->view()->size(), QSize(520, 760));

    EXPECT_EQ(invoke("fenetre_panneau_ouvrir", R"({"panneaux": ["é", "vue générale"]})"),
              value(R"("panneau-2")"));
    // Accented letters travel as percent-encoded UTF-8, é being the two bytes C3 A9, and a space
    // becomes %20 rather than a plus sign.
    ASSERT_TRUE(wait_for_page("panneau-2",
                              panel_page + QStringLiteral("?p=%C3%A9%2Cvue%20g%C3%A9n%C3%A9rale")));
    EXPECT_EQ(evaluate("panneau-2", QStringLiteral("document.getElementById('p').textContent"))
                  ->toString(),
              QStringLiteral("é,vue générale"));
    wait_until([] { return false; }, 1s);  // let both panels paint
    screenshot("panel-windows");

    EXPECT_EQ(invoke("fenetre_panneau_ouvrir", R"({"panneaux": ["c"]})"), value(R"("panneau-3")"));
    EXPECT_EQ(invoke("fenetre_panneau_fermer", R"({"label": "panneau-2"})"), value("null"));
    EXPECT_EQ(invoke("fenetres_panneaux_lister"), value(R"(["panneau-1","panneau-3"])"));
    // With slots 1 and 3 taken, the new panel gets the freed slot 2 instead of moving on to 4.
    EXPECT_EQ(invoke("fenetre_panneau_ouvrir", R"({"panneaux": ["d"]})"), value(R"("panneau-2")"));
    // The list follows slot order, not opening order: panneau-2 was opened last.
    EXPECT_EQ(invoke("fenetres_panneaux_lister"),
              value(R"(["panneau-1","panneau-2","panneau-3"])"));
    EXPECT_EQ(invoke("fenetre_panneau_ouvrir", R"({"panneaux": ["e"]})"), value(R"("panneau-4")"));
    EXPECT_EQ(invoke("fenetre_panneau_ouvrir", R"({"panneaux": ["f"]})"),
              error("Les 4 emplacements de fenetre sont occupes"));
    EXPECT_EQ(invoke("fenetre_panneau_deplacer", R"({"label": "panneau-5", "x": 1, "y": 2})"),
              error("Fenetre inconnue : panneau-5"));
    // Closing through the command is not a user's close: no event.
    EXPECT_EQ(closed_events(), platform::Json::array());
}

TEST_F(PanelWindowsInRealWindows, GeometryMoveAndTheEventOfAUserClose) {
    ShellUnderTest app(main_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", main_url));

    // The geometry is x, y, width, height. The width of 150 and the height of 0 are both raised to
    // 200, while the position is kept.
    EXPECT_EQ(invoke("fenetre_panneau_ouvrir",
                     R"({"panneaux": ["carte"], "geometrie": [100, 50, 150, 0]})"),
              value(R"("panneau-1")"));
    auto* panel = shell_window("panneau-1");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Position is measured on the window frame and size on the page view inside it, the same pair
    // the geometry command reports.
    EXPECT_EQ(panel->frameGeometry().topLeft(), QPoint(100, 50));
    EXPECT_EQ(panel->view()->size(), QSize(200, 200));
    EXPECT_EQ(invoke("fenetre_panneau_geometrie", R"({"label": "panneau-1"})"),
              value("[100,50,200,200]"));

    EXPECT_EQ(invoke("fenetre_panneau_deplacer", R"({"label": "panneau-1", "x": 640, "y": 210})"),
              value("null"));
    panel->set_inner_size(QSize(480, 360));  // as the user would
    // The new position may show up after the command has answered, so it is polled before the
    // geometry is measured.
    ASSERT_TRUE(wait_until([&] { return panel->frameGeometry().topLeft() == QPoint(640, 210); }));
    const platform::Json measured =
        invoke("fenetre_panneau_geometrie", R"({"label": "panneau-1"})");
    EXPECT_EQ(measured, value("[640,210,480,360]"));

    // The user closes it: the main page hears once where it stood, and the slot is free.
    panel->close();
    ASSERT_TRUE(wait_until([] { return closed_events().size() == 1; }, 10s));
    EXPECT_EQ(
        closed_events(),
        platform::Json::parse(R"([{"label": "panneau-1", "geometrie": [640, 210, 480, 360]}])"));
    EXPECT_EQ(invoke("fenetres_panneaux_lister"), value("[]"));

    // Passed back, that geometry puts the panel where it was.
    const platform::Json reopened = run_async("main", QStringLiteral(R"(
        return await window.ordovanShell.invoke("fenetre_panneau_ouvrir",
            {panneaux: ["carte"], geometrie: window.closedPanels[0].geometrie});)"));
    // This script returns the bare answer without the value wrapper that invoke() adds.
    EXPECT_EQ(reopened, "panneau-1");
    EXPECT_EQ(invoke("fenetre_panneau_geometrie", R"({"label": "panneau-1"})"), measured);

    // Closing other windows sends nothing more.
    shell_window("splashscreen")->close();
    // An event that must not come cannot be waited for, so the test pauses for a fixed time and
    // then checks that the count is still the one from the panel's close.
    wait_until([] { return false; }, 500ms);
    EXPECT_EQ(closed_events().size(), 1u);
}

// The demo interface with a panel window open, driven through its own buttons.
TEST(PanelWindowsInTheDemo, OpenCloseAndReopenWhereItStood) {
    // This test starts the demo backend and has no TestPageServer of its own.
    ShellUnderTest app("ordovan://app/index.html", false, with_demo_backend(ORDOVAN_PROGRAM));
    const QString interface_url = QStringLiteral("http://localhost:8001/");
    ASSERT_TRUE(wait_until([] { return shell_window("splashscreen") == nullptr; }, 60s));
    ASSERT_TRUE(wait_for_page("main", interface_url));
    // Finds a button by its exact text, quoted as a script string through JSON. The result of the
    // script is dropped, so a missing button shows only when a later wait runs out.
    const auto click = [](const char* text) {
        evaluate("main", QStringLiteral("[...document.querySelectorAll('button.cmd')]"
                                        ".find((b) => b.textContent === %1).click()")
                             .arg(QString::fromStdString(platform::Json(text).dump())));
    };

    click("Open");
    ASSERT_TRUE(wait_for_page("panneau-1", panel_page + QStringLiteral("?p=carte%2Cjournal")));
    EXPECT_EQ(
        evaluate("panneau-1", QStringLiteral("document.getElementById('query-p').textContent"))
            ->toString(),
        QStringLiteral("carte,journal"));
    // The move gives the panel a position of its own to recognise after closing, while its size
    // stays at the default 520 by 760. Both appear in the status text checked below.
    shell_window("panneau-1")->move(1350, 140);  // beside the demo's panel controls
    wait_until([] { return false; }, 1500ms);    // let both windows paint
    screenshot("demo-panel-open");

    shell_window("panneau-1")->close();
    const QString status = QStringLiteral("document.getElementById('panel-status').textContent");
    ASSERT_TRUE(wait_until([&] {
        return evaluate("main", status)->toString().startsWith(QStringLiteral("panneau-1 closed"));
    }));
    EXPECT_EQ(evaluate("main", status)->toString(),
              QStringLiteral("panneau-1 closed at [1350, 140, 520, 760]"));
    click("Reopen where closed");
    // The window is looked up afresh on each try, because the panel closed above is gone and the
    // reopened one may take a moment to appear.
    ASSERT_TRUE(wait_until([] {
        return shell_window("panneau-1") != nullptr && shell_window("panneau-1")->isVisible();
    }));
    EXPECT_EQ(shell_window("panneau-1")->frameGeometry().topLeft(), QPoint(1350, 140));
}

}  // namespace
}  // namespace ordovan::testing
