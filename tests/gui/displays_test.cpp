// Displays and zoom in real windows. Every screen set-up needs a display of its own, so each
// one runs the probe below as a child in a fresh isolated world and reads its report.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWebEnginePage>

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <optional>

#include "echelle/startup_fit.h"
#include "gui/window_harness.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "shell/qt/shell_window.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const QString main_url = QStringLiteral("http://localhost:8001/main.html");
// The query names the panel "carte", the same name that the probe passes in "panneaux" when it
// opens the window.
const QString panel_url =
    QStringLiteral("http://localhost:8001/static/panneau_detache.html?p=carte");

// Runs a shell command from inside the page, as the interface does, and returns its answer as
// JSON. The command name goes through dump() and so becomes a quoted string literal; the arguments
// are pasted in as they are and must already be valid JSON text. With the default, "echelle_info"
// runs as invoke("echelle_info", {}).
platform::Json invoke(std::string_view window, const std::string& command,
                      const std::string& arguments = "{}") {
    return run_async(window, QString::fromStdString(
                                 fmt::format("return await window.ordovanShell.invoke({}, {});",
                                             platform::Json(command).dump(), arguments)));
}

// The page's pixel ratio once its view's zoom has reached it: the engine tells the page a moment
// after the view changes. After a few seconds, whatever the page says.
platform::Json page_pixel_ratio(std::string_view window) {
    auto* shown = shell_window(window);
    if (shown == nullptr) return nullptr;
    // Worked out once, before the wait, so the view's zoom must already be set when this is
    // called. A zoom of 0.96 on a monitor at 1.25 gives 1.2.
    const double expected = shown->view()->zoomFactor() * shown->devicePixelRatioF();
    std::optional<double> ratio;
    wait_until(
        [&] {
            auto said = evaluate(window, QStringLiteral("window.devicePixelRatio"));
            // A failed evaluation clears the value, so what is returned comes from the last
            // attempt and not from an earlier one.
            ratio = said ? std::optional(said->toDouble()) : std::nullopt;
            return ratio && std::abs(*ratio - expected) < 1e-6;
        },
        5s);
    return ratio ? platform::Json(*ratio) : platform::Json(nullptr);
}

// Reads the zoom on the view's side, which needs no wait, whereas page_pixel_ratio asks the page.
// A window that does not exist gives null, which then fails the comparison in the parent test.
platform::Json zoom_of(std::string_view window) {
    auto* shown = shell_window(window);
    return shown ? platform::Json(shown->view()->zoomFactor()) : platform::Json(nullptr);
}

// Starts the shell as the program does, with the start-up fitting, on the display it was given;
// opens a panel (where ORDOVAN_PROBE_PANEL_GEOMETRY says, when set), zooms automatically from
// the main page and writes what it saw to ORDOVAN_DISPLAY_REPORT.
TEST(DisplayProbe, Report) {
    // This variable is also the switch: report_on sets it for the child, and an ordinary run of
    // the whole binary skips the probe.
    const auto report_file = platform::environment_variable("ORDOVAN_DISPLAY_REPORT");
    if (!report_file) GTEST_SKIP() << "run by the Displays tests";
    TestPageServer server;
    server.page("/main.html", "<!DOCTYPE html><html><body>main</body></html>");
    server.page("/static/panneau_detache.html", "<!DOCTYPE html><html><body>panel</body></html>");
    // Capturing has to start before the shell does, since the lines about fitting are printed
    // during start-up.
    platform::CapturedLines lines;
    // Hidden during set-up, as the program's main window is.
    ShellUnderTest app(main_url.toStdString(), false,
                       {.fit_main_window = echelle::fit_main_window});
    ASSERT_TRUE(wait_for_page("main", main_url));
    shell_window("main")->show();

    platform::Json report;
    // Copied now, before the panel and the zoom command, so that the report holds the start-up
    // lines alone.
    report["output"] = lines.output();
    report["errors"] = lines.error();
    auto* main_window = shell_window("main");
    const QRect frame = main_window->frameGeometry();
    const QRect available = main_window->screen()->availableGeometry();
    report["main_inner"] = {main_window->view()->width(), main_window->view()->height()};
    // Integer centres are rounded, so one pixel off along one axis still counts as centred; one
    // pixel off along both does not.
    report["main_centred"] = (frame.center() - available.center()).manhattanLength() <= 1;
    report["main_zoom"] = zoom_of("main");
    report["echelle_info"] = invoke("main", "echelle_info");
    report["ecrans"] = invoke("main", "ecrans_lister");

    // This text is pasted into the JSON below, so the fallback is the word null and not an empty
    // string.
    const std::string geometry =
        platform::environment_variable("ORDOVAN_PROBE_PANEL_GEOMETRY").value_or("null");
    report["opened"] =
        invoke("main", "fenetre_panneau_ouvrir",
               fmt::format(R"({{"panneaux": ["carte"], "geometrie": {}}})", geometry));
    // An expectation and not an assertion: the probe goes on and still writes its report when the
    // panel fails to load.
    EXPECT_TRUE(wait_for_page("panneau-1", panel_url));
    report["panel_geometry"] =
        invoke("main", "fenetre_panneau_geometrie", R"({"label": "panneau-1"})");
    // Asked before echelle_definir, which is why the tests expect "applique" to be 0 here.
    report["panel_echelle_info"] = invoke("panneau-1", "echelle_info");

    // A null factor asks for the automatic one. The zooms read below depend on this call having
    // been answered first.
    report["echelle_definir"] = invoke("main", "echelle_definir", R"({"facteur": null})");
    for (const char* window : {"main", "panneau-1", "splashscreen"}) {
        report["zoom"][window] = zoom_of(window);
        report["page_pixel_ratio"][window] = page_pixel_ratio(window);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the process ends. Writing it last means that an assertion failing earlier leaves no report.
    std::ofstream(*report_file) << report.dump(2);
}

// One screen set-up for the probe. Each field travels to the child as the text of an environment
// variable, so a test names only what differs from a plain 1920x1080 screen.
struct Display {
    std::string screen = "1920x1080x24";
    std::string scale_factors;  // QT_SCREEN_SCALE_FACTORS, when not empty
    std::string monitors;       // ORDOVAN_TEST_MONITORS, when not empty
    // JSON text such as "[2010, 90, 420, 300]"; empty lets the panel open without a given
    // geometry.
    std::string panel_geometry;
};

// The probe's report for that display, or {"error": ...}.
platform::Json report_on(const Display& display) {
    TempDir dir;
    // An empty geometry is turned into null because the probe pastes the text after "geometrie":,
    // where an empty string would leave invalid JSON.
    std::vector<std::pair<std::string, std::string>> environment{
        {"ORDOVAN_DISPLAY_REPORT", (dir / "report.json").string()},
        {"ORDOVAN_TEST_SCREEN", display.screen},
        {"QT_SCREEN_SCALE_FACTORS", display.scale_factors},
        {"ORDOVAN_TEST_MONITORS", display.monitors},
        {"ORDOVAN_PROBE_PANEL_GEOMETRY",
         display.panel_geometry.empty() ? "null" : display.panel_geometry},
    };
    // The child is this same test binary, started through the isolating runner and filtered down
    // to the one probe test.
    auto probe = platform::Process::start(
        {.program = ORDOVAN_RUN_ISOLATED,
         .arguments = {platform::executable_path().value().string(),
                       "--gtest_filter=DisplayProbe.Report"},
         .set_environment = environment,
         // A network of its own too, so that its page server leaves nothing behind on 8001.
         .remove_environment = {"ORDOVAN_ISOLATED"},
         .output = platform::OutputMode::capture});
    if (!probe) return {{"error", probe.error()}};
    auto finished = probe->wait_with_output();
    if (!finished) return {{"error", finished.error()}};
    // The exit code alone is not enough: a skipped test, or a filter that matches nothing, also
    // ends with 0 but writes no report. The child's whole output becomes the error, so its failed
    // assertions show up in the parent test.
    if (finished->exit_code != 0 || !fs::exists(dir / "report.json")) {
        return {{"error", finished->standard_output + finished->standard_error}};
    }
    return platform::Json::parse(read_file(dir / "report.json"));
}

// Keeps the fitting's own lines in their order and drops whatever else the process printed, so the
// tests can compare the whole list.
std::vector<std::string> scale_lines(const platform::Json& lines) {
    std::vector<std::string> found;
    for (const auto& line : lines) {
        if (line.get<std::string>().starts_with("[Échelle]")) found.push_back(line);
    }
    return found;
}

TEST(Displays, StartUpFittingOnSmallAndScaledScreens) {
    struct Case {
        Display display;
        std::vector<int> inner;  // logical
        std::vector<std::string> lines;
    };
    // The expected sizes fit one pattern: 1400x900, cut to the logical screen less 40 each way,
    // but not below 800x600. So 1280x720 gives 1240x680, while 1024x600 gives 984 across and stays
    // at 600 down. The last screen is about 1706x960 logical, which holds the full window, so no
    // line about a reduction is expected.
    const Case cases[] = {
        {{.screen = "1280x720x24"},
         {1240, 680},
         {"[Échelle] Fenêtre 1400x900 ramenée à 1240x680 (écran 1280x720 à 100 %)",
          "[Échelle] Écran 1280x720 à 100 %, facteur 1.00"}},
        {{.screen = "800x600x24"},
         {800, 600},
         {"[Échelle] Fenêtre 1400x900 ramenée à 800x600 (écran 800x600 à 100 %)",
          "[Échelle] Écran 800x600 à 100 %, facteur 1.00"}},
        {{.screen = "1024x600x24"},
         {984, 600},
         {"[Échelle] Fenêtre 1400x900 ramenée à 984x600 (écran 1024x600 à 100 %)",
          "[Échelle] Écran 1024x600 à 100 %, facteur 1.00"}},
        {{.screen = "2560x1440x24", .scale_factors = "1.5"},
         {1400, 900},
         {"[Échelle] Écran 2560x1440 à 150 %, facteur 1.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display.screen);
        const platform::Json report = report_on(c.display);
        // The message is evaluated only when the assertion fails, which is when the "error" key
        // exists. A failure ends the loop, and the remaining screens are not tried.
        ASSERT_FALSE(report.contains("error")) << report["error"].get<std::string>();
        EXPECT_EQ(scale_lines(report["output"]), c.lines);
        EXPECT_TRUE(scale_lines(report["errors"]).empty()) << report["errors"].dump();
        EXPECT_EQ(report["main_inner"], platform::Json(c.inner));
        EXPECT_EQ(report["main_centred"], true);
        EXPECT_EQ(report["main_zoom"], 1.0);
    }
}

TEST(Displays, ScreenAt125PercentZoomsMainAndPanelsButNotTheSplash) {
    const platform::Json report = report_on({.screen = "1920x1080x24", .scale_factors = "1.25"});
    ASSERT_FALSE(report.contains("error")) << report["error"].get<std::string>();

    // At 125 %, 1920x1080 is 1536x864 logical: 1400 fits across, but the height comes down to 824.
    EXPECT_EQ(scale_lines(report["output"]),
              (std::vector<std::string>{
                  "[Échelle] Fenêtre 1400x900 ramenée à 1400x824 (écran 1920x1080 à 125 %)",
                  "[Échelle] Écran 1920x1080 à 125 %, facteur 0.96"}));
    EXPECT_EQ(report["main_inner"], platform::Json({1400, 824}));
    EXPECT_EQ(report["main_zoom"], 0.96);
    // Compared as text, so the order of the keys and the way the numbers are written count too: an
    // "applique" of 0.0 would fail.
    EXPECT_EQ(report["echelle_info"].dump(),
              R"({"largeur":1920,"hauteur":1080,"systeme":1.25,"auto":0.96,"applique":0})");
    EXPECT_EQ(report["opened"], "panneau-1");
    // The panel opened at the web view's default before the zoom below.
    EXPECT_EQ(report["echelle_definir"].dump(),
              R"({"largeur":1920,"hauteur":1080,"systeme":1.25,"auto":0.96,"applique":0.96})");
    EXPECT_EQ(report["zoom"],
              platform::Json::parse(R"({"main": 0.96, "panneau-1": 0.96, "splashscreen": 1.0})"));
    // The pages themselves see the zoom on top of the monitor's 1.25.
    EXPECT_NEAR(report["page_pixel_ratio"]["main"].get<double>(), 1.2, 1e-6);
    EXPECT_NEAR(report["page_pixel_ratio"]["panneau-1"].get<double>(), 1.2, 1e-6);
    // The splash keeps a zoom of 1.0, so its page sees the bare 1.25 of the monitor.
    EXPECT_NEAR(report["page_pixel_ratio"]["splashscreen"].get<double>(), 1.25, 1e-6);
}

TEST(Displays, TwoMonitorsAndAPanelOnTheSecond) {
    // The scale factors are separated by semicolons, in the order of the monitors. The second
    // monitor starts at x 1920, where the first one ends, so a panel at x 2010 lies on the second.
    const platform::Json report = report_on({.scale_factors = "1;1.5",
                                             .monitors = R"({"screens": [
             {"name": "DP-1", "x": 0, "y": 0, "width": 1920, "height": 1080},
             {"name": "HDMI-1", "x": 1920, "y": 0, "width": 1280, "height": 1024}]})",
                                             .panel_geometry = "[2010, 90, 420, 300]"});
    ASSERT_FALSE(report.contains("error")) << report["error"].get<std::string>();

    // Sizes are listed in unscaled pixels: the monitor at 1.5 is still 1280x1024.
    EXPECT_EQ(report["ecrans"], platform::Json::parse(R"([
                {"nom": "DP-1", "x": 0, "y": 0, "largeur": 1920, "hauteur": 1080,
                 "echelle": 1.0, "principal": true},
                {"nom": "HDMI-1", "x": 1920, "y": 0, "largeur": 1280, "hauteur": 1024,
                 "echelle": 1.5, "principal": false}])"));
    // Physical pixels across a monitor at another scale, both ways.
    EXPECT_EQ(report["panel_geometry"], platform::Json::parse("[2010, 90, 420, 300]"));
    // The answer describes the monitor that the panel is on, not the main window's: 1.5, with an
    // automatic factor of 1 / 1.5.
    EXPECT_EQ(report["panel_echelle_info"],
              platform::Json::parse(R"({"largeur": 1280, "hauteur": 1024, "systeme": 1.5,
                                        "auto": 0.6666666666666666, "applique": 0})"));
}

// A file that does not exist yet reads as empty, which the polling below relies on until the shell
// has created it.
std::string contents_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program itself fits its main window at start-up.
TEST(Displays, TheProgramFitsItsMainWindow) {
    TempDir dir;
    const fs::path output = dir / "output.txt";
    // The shell is there only for the redirection: $0 is the program and $1 the output file.
    // Because of exec, the program takes over the shell's process, so program->id() is the
    // program's own.
    auto program = platform::Process::start(
        {.program = "/bin/sh",
         .arguments = {"-c", "exec \"$0\" >\"$1\" 2>&1", ORDOVAN_PROGRAM, output.string()},
         .set_environment = {{"QT_SCREEN_SCALE_FACTORS", "1.25"}}});
    ASSERT_TRUE(program.has_value()) << program.error();
    // The result is kept and asserted only after the program has been stopped, so a timeout does
    // not leave it running.
    const bool handed_over = wait_until(
        [&] {
            return contents_of(output).find("fastapi_thread: main_window_shown") !=
                   std::string::npos;
        },
        60s);
    // WebEngine's helpers are the program's children; the backend is linked to its life.
    EXPECT_TRUE(platform::kill_process_tree(program->id()).has_value());
    // The output is read after this wait, when the program can no longer add to it.
    EXPECT_TRUE(program->wait().has_value());
    const std::string printed = contents_of(output);
    ASSERT_TRUE(handed_over) << printed;
    // The closing newline is part of what is searched for, so a line that goes on after the
    // expected text does not match. Other output may surround these lines.
    for (const char* line :
         {"[Échelle] Fenêtre 1400x900 ramenée à 1400x824 (écran 1920x1080 à 125 %)\n",
          "[Échelle] Écran 1920x1080 à 125 %, facteur 0.96\n"}) {
        EXPECT_NE(printed.find(line), std::string::npos) << line << printed;
    }
}

}  // namespace
}  // namespace ordovan::testing
