#include "main/lifecycle.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "config/ui_state.h"
#include "main/app_settings.h"
#include "platform/diagnostics.h"
#include "support/recording_shell.h"
#include "support/temp_dir.h"

namespace ordovan::main {
namespace {

using platform::CapturedLines;
using testing::ExitRequested;
using testing::RecordingShell;

class Closing : public ::testing::Test {
protected:
    testing::TempDir dir;
    RecordingShell shell;
    int stops = 0;
    Lifecycle lifecycle{dir / "ui_state.json", [this] { ++stops; }};
    std::shared_ptr<testing::RecordingWindow> main_window;

    void SetUp() override {
        ASSERT_TRUE(shell.create_window(main_window_spec()).has_value());
        main_window = shell.recording_window("main");
    }
    void choose(std::string_view behaviour) {
        ASSERT_TRUE(config::set_close_behavior(lifecycle.ui_state_file, behaviour).has_value());
    }
};

const std::regex close_line(
    R"(\[Diagnostic\] CloseRequested recu a \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");

TEST_F(Closing, ZoneHidesEveryTimeAndKeepsTheBackend) {
    choose("zone");
    CapturedLines lines;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(on_close_requested(lifecycle, shell, *main_window));
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(main_window->actions(), (std::vector<std::string>{"unminimize", "hide", "unminimize",
                                                                "hide", "unminimize", "hide"}));
    const auto output = lines.output();
    ASSERT_EQ(output.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::regex_match(output[2 * i], close_line)) << output[2 * i];
        EXPECT_EQ(output[2 * i + 1],
                  "[App] Fermeture interceptée : fenêtre masquée, backend conservé");
    }
}

TEST_F(Closing, QuitterStopsTheBackendThenExitsWithZero) {
    choose("quitter");
    CapturedLines lines;
    try {
        on_close_requested(lifecycle, shell, *main_window);
        FAIL() << "the process should have ended";
    } catch (const ExitRequested& exit) {
        EXPECT_EQ(exit.code, 0);
    }
    EXPECT_EQ(stops, 1);
    const auto output = lines.output();
    ASSERT_EQ(output.size(), 2u);
    EXPECT_TRUE(std::regex_match(output[0], close_line));
    EXPECT_EQ(output[1], "[App] Fermeture demandée - arrêt du backend...");
    EXPECT_TRUE(main_window->actions().empty());
}

TEST_F(Closing, NoChoiceYetMeansQuitter) {
    EXPECT_THROW(on_close_requested(lifecycle, shell, *main_window), ExitRequested);
    EXPECT_EQ(stops, 1);
}

TEST_F(Closing, OtherWindowsCloseNormally) {
    for (const char* label : {"splashscreen", "panneau-2"}) {
        shell::WindowSpec spec;
        spec.label = label;
        auto window = shell.create_window(spec).value();
        CapturedLines lines;
        EXPECT_TRUE(on_close_requested(lifecycle, shell, *window));
        EXPECT_TRUE(lines.output().empty());
    }
    EXPECT_EQ(stops, 0);
}

TEST_F(Closing, TrayRestoresOrQuits) {
    on_tray_event(shell, shell::TrayEvent::click);
    on_tray_event(shell, shell::TrayEvent::double_click);
    on_tray_menu_click(lifecycle, shell, "plateau_ouvrir");
    on_tray_menu_click(lifecycle, shell, "autre_chose");
    const std::vector<std::string> restore{"unminimize", "show", "focus"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), restore.begin(), restore.end());
    EXPECT_EQ(main_window->actions(), expected);
    EXPECT_EQ(stops, 0);

    CapturedLines lines;
    EXPECT_THROW(on_tray_menu_click(lifecycle, shell, "plateau_quitter"), ExitRequested);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(lines.output(),
              std::vector<std::string>{"[App] Quitter demande depuis la zone de notification"});
}

// Each quit prints its line, then stops the backend, then ends with status 0.
TEST_F(Closing, EveryQuitStopsTheBackendThenExitsWithZero) {
    struct Quit {
        std::string_view line;
        std::function<void()> ask;
    };
    const Quit quits[] = {
        {"[App] Arrêt demandé par le système - arrêt du backend...",
         [this] { on_termination_requested(lifecycle, shell); }},
        {"[App] Quitter demande depuis la zone de notification",
         [this] { on_tray_menu_click(lifecycle, shell, "plateau_quitter"); }},
        {"Menu: Quitter", [this] { on_menu_click(lifecycle, shell, *main_window, "quit"); }},
    };
    for (const Quit& quit : quits) {
        stops = 0;
        CapturedLines lines;
        int code = -1;
        try {
            quit.ask();
        } catch (const ExitRequested& exit) {
            code = exit.code;
        }
        EXPECT_EQ(code, 0) << quit.line;
        EXPECT_EQ(stops, 1) << quit.line;
        EXPECT_EQ(lines.output(), std::vector<std::string>{std::string(quit.line)});
    }
    EXPECT_TRUE(main_window->actions().empty());
}

TEST_F(Closing, OtherMenuClicksGoToThePageAndKeepTheBackend) {
    CapturedLines lines;
    on_menu_click(lifecycle, shell, *main_window, "save");
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(lines.output(), std::vector<std::string>{"Menu: Sauvegarder"});
    EXPECT_EQ(main_window->actions(),
              std::vector<std::string>{"eval:if (window.menuHandlers) window.menuHandlers.save()"});
}

// The splash, while it is up, is what a later launch brings forward; then the main window.
TEST_F(Closing, AnotherLaunchShowsTheSplashWhileUpThenTheMainWindow) {
    shell::WindowSpec spec;
    spec.label = "splashscreen";
    ASSERT_TRUE(shell.create_window(spec).has_value());
    const auto splash = shell.recording_window("splashscreen");
    CapturedLines lines;
    on_another_launch(shell);
    EXPECT_EQ(splash->actions(), (std::vector<std::string>{"unminimize", "show", "focus"}));
    EXPECT_TRUE(main_window->actions().empty());

    (void)splash->close();
    on_another_launch(shell);
    EXPECT_EQ(main_window->actions(), (std::vector<std::string>{"unminimize", "show", "focus"}));
    EXPECT_EQ(lines.output(), std::vector<std::string>(
                                  2, "[App] Nouveau lancement : fenêtre ramenée au premier plan"));
    EXPECT_EQ(stops, 0);
}

TEST_F(Closing, RestoreWithoutMainWindowDoesNothing) {
    RecordingShell empty;
    restore_main_window(empty);
    EXPECT_TRUE(empty.windows().empty());
    // A step the window refuses does not stop the others.
    main_window->refuse["unminimize"] = "gone";
    restore_main_window(shell);
    EXPECT_EQ(main_window->actions(), (std::vector<std::string>{"show", "focus"}));
}

TEST(WindowEvents, DiagnosticLinesForTheMainWindowOnly) {
    CapturedLines lines;
    on_window_event("main", shell::WindowEvent::focused);
    on_window_event("main", shell::WindowEvent::unfocused);
    on_window_event("main", shell::WindowEvent::destroyed);
    on_window_event("panneau-1", shell::WindowEvent::focused);
    const auto output = lines.output();
    ASSERT_EQ(output.size(), 3u);
    EXPECT_TRUE(output[0].starts_with("[Diagnostic] Focused=true a "));
    EXPECT_TRUE(output[1].starts_with("[Diagnostic] Focused=false a "));
    EXPECT_TRUE(output[2].starts_with("[Diagnostic] Destroyed recu a "));
}

}  // namespace
}  // namespace ordovan::main
