// The start-up fitting of the main window to its monitor, and its start-up zoom.
#include "echelle/startup_fit.h"

#include <gtest/gtest.h>

#include "platform/diagnostics.h"
#include "support/recording_shell.h"

namespace ordovan::echelle {
namespace {

using testing::RecordingShell;
using testing::RecordingWindow;

class StartUpFit : public ::testing::Test {
protected:
    RecordingShell shell;
    std::shared_ptr<RecordingWindow> main_window;

    void SetUp() override {
        shell::WindowSpec spec;
        spec.label = "main";
        ASSERT_TRUE(shell.create_window(spec).has_value());
        main_window = shell.recording_window("main");
    }
};

TEST_F(StartUpFit, ShrinksAndCentresALargeWindowThenZooms) {
    struct Case {
        shell::PhysicalSize monitor;
        double scale;
        shell::PhysicalSize window;  // physical
        std::vector<std::string> actions;
        std::vector<std::string> output;
    };
    const Case cases[] = {
        {{1920, 1080},
         1.25,
         {2000, 1200},
         {"current_monitor", "inner_size", "size:1496x824", "center", "current_monitor",
          "zoom:0.96"},
         {"[Échelle] Fenêtre 1600x960 ramenée à 1496x824 (écran 1920x1080 à 125 %)",
          "[Échelle] Écran 1920x1080 à 125 %, facteur 0.96"}},
        {{1280, 720},
         1.0,
         {1400, 900},
         {"current_monitor", "inner_size", "size:1240x680", "center", "current_monitor"},
         {"[Échelle] Fenêtre 1400x900 ramenée à 1240x680 (écran 1280x720 à 100 %)",
          "[Échelle] Écran 1280x720 à 100 %, facteur 1.00"}},
        // The minimums win over the available area.
        {{800, 600},
         1.0,
         {1400, 900},
         {"current_monitor", "inner_size", "size:800x600", "center", "current_monitor"},
         {"[Échelle] Fenêtre 1400x900 ramenée à 800x600 (écran 800x600 à 100 %)",
          "[Échelle] Écran 800x600 à 100 %, facteur 1.00"}},
        {{1024, 600},
         1.0,
         {1400, 900},
         {"current_monitor", "inner_size", "size:984x600", "center", "current_monitor"},
         {"[Échelle] Fenêtre 1400x900 ramenée à 984x600 (écran 1024x600 à 100 %)",
          "[Échelle] Écran 1024x600 à 100 %, facteur 1.00"}},
        // Fits already (about 1666.7 by 920 available).
        {{2560, 1440},
         1.5,
         {2100, 1350},
         {"current_monitor", "inner_size", "current_monitor"},
         {"[Échelle] Écran 2560x1440 à 150 %, facteur 1.00"}},
        // Only one side too large is enough; the other keeps its size.
        {{1920, 1080},
         1.5,
         {1500, 1350},
         {"current_monitor", "inner_size", "size:1000x680", "center", "current_monitor",
          "zoom:0.8"},
         {"[Échelle] Fenêtre 1000x900 ramenée à 1000x680 (écran 1920x1080 à 150 %)",
          "[Échelle] Écran 1920x1080 à 150 %, facteur 0.80"}},
        // Exactly the available area fits.
        {{1440, 940},
         1.0,
         {1400, 900},
         {"current_monitor", "inner_size", "current_monitor"},
         {"[Échelle] Écran 1440x940 à 100 %, facteur 1.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.monitor.width << "x" << c.monitor.height);
        RecordingWindow window(shell::WindowSpec{.label = "main"});
        window.monitors = {{"DP-1", {0, 0}, c.monitor, c.scale}};
        window.size = c.window;
        platform::CapturedLines lines;
        fit_main_window(shell, window);
        EXPECT_EQ(window.actions(), c.actions);
        EXPECT_EQ(lines.output(), c.output);
        EXPECT_TRUE(lines.error().empty());
    }
}

TEST_F(StartUpFit, WithoutAMonitorNothingHappens) {
    platform::CapturedLines lines;
    fit_main_window(shell, *main_window);
    main_window->refuse["current_monitor"] = "no monitor";
    fit_main_window(shell, *main_window);
    EXPECT_TRUE(lines.output().empty());
    EXPECT_TRUE(lines.error().empty());
    EXPECT_EQ(main_window->actions(),
              (std::vector<std::string>{"current_monitor", "current_monitor"}));
}

TEST_F(StartUpFit, RefusalsAreReportedAndTheRestGoesOn) {
    main_window->monitors = {{"DP-1", {0, 0}, {1280, 720}, 1.25}};
    main_window->size = {1750, 1125};
    platform::CapturedLines lines;

    main_window->refuse = {{"inner_size", "size unknown"}};
    fit_main_window(shell, *main_window);
    main_window->refuse = {{"size", "resize refused"}, {"center", "centring refused"}};
    fit_main_window(shell, *main_window);

    EXPECT_EQ(lines.error(), (std::vector<std::string>{
                                 "[Échelle] Taille de fenêtre illisible : size unknown",
                                 "[Échelle] Redimensionnement refusé : resize refused",
                                 "[Échelle] Recentrage refusé : centring refused",
                             }));
    EXPECT_EQ(lines.output(),
              (std::vector<std::string>{
                  "[Échelle] Écran 1280x720 à 125 %, facteur 0.80",
                  "[Échelle] Fenêtre 1400x900 ramenée à 984x600 (écran 1280x720 à 125 %)",
                  "[Échelle] Écran 1280x720 à 125 %, facteur 0.80",
              }));
    EXPECT_EQ(
        main_window->actions(),
        (std::vector<std::string>{"current_monitor", "current_monitor", "zoom:0.8",
                                  "current_monitor", "inner_size", "current_monitor", "zoom:0.8"}));
}

}  // namespace
}  // namespace ordovan::echelle
