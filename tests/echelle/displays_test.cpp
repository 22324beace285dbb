// Monitors, scale records and the zoom of every window, through their page commands on an
// in-memory shell.
#include "echelle/displays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/diagnostics.h"
#include "support/command_caller.h"
#include "support/recording_shell.h"

namespace ordovan::echelle {
namespace {

using testing::CommandCaller;
using testing::RecordingShell;
using testing::RecordingWindow;
using testing::rejected;
using testing::resolved;

const shell::Monitor full_hd_at_125{"DP-1", {0, 0}, {1920, 1080}, 1.25};
const shell::Monitor side_monitor{"HDMI-1", {-1280, -200}, {1280, 1024}, 1.0};

class Displays : public ::testing::Test {
protected:
    RecordingShell shell;
    CommandCaller caller{shell};
    std::shared_ptr<RecordingWindow> main_window = window("main");
    std::shared_ptr<RecordingWindow> splash = window("splashscreen");
    std::shared_ptr<RecordingWindow> panel = window("panneau-1");

    Displays() { shell.monitors = {full_hd_at_125, side_monitor}; }

    std::shared_ptr<RecordingWindow> window(const std::string& label) {
        shell::WindowSpec spec;
        spec.label = label;
        EXPECT_TRUE(shell.create_window(spec).has_value());
        auto created = shell.recording_window(label);
        created->monitors = {full_hd_at_125, side_monitor};
        return created;
    }

    static std::vector<std::string> zooms(const RecordingWindow& window) {
        std::vector<std::string> found;
        for (const std::string& action : window.actions()) {
            if (action.starts_with("zoom:")) found.push_back(action);
        }
        return found;
    }
};

TEST_F(Displays, ListsEveryMonitorAndMarksThePrimaryByName) {
    EXPECT_EQ(caller.call("ecrans_lister"),
              resolved(R"([{"nom":"DP-1","x":0,"y":0,"largeur":1920,"hauteur":1080,)"
                       R"("echelle":1.25,"principal":true},)"
                       R"({"nom":"HDMI-1","x":-1280,"y":-200,"largeur":1280,"hauteur":1024,)"
                       R"("echelle":1.0,"principal":false}])"));

    // A primary monitor without a name is not recognised as primary.
    shell.monitors = {{"", {0, 0}, {1920, 1080}, 1.0}, side_monitor};
    EXPECT_EQ(caller.call("ecrans_lister"),
              resolved(R"([{"nom":"","x":0,"y":0,"largeur":1920,"hauteur":1080,)"
                       R"("echelle":1.0,"principal":false},)"
                       R"({"nom":"HDMI-1","x":-1280,"y":-200,"largeur":1280,"hauteur":1024,)"
                       R"("echelle":1.0,"principal":false}])"));

    shell.monitors.clear();
    EXPECT_EQ(caller.call("ecrans_lister"), resolved("[]"));
}

TEST_F(Displays, ListingFailures) {
    shell.refuse["primary_monitor"] = "no primary answer";
    EXPECT_EQ(caller.call("ecrans_lister"), rejected("no primary answer"));
    shell.refuse = {{"available_monitors", "no monitor list"}};
    EXPECT_EQ(caller.call("ecrans_lister"), rejected("no monitor list"));
    ASSERT_TRUE(main_window->close().has_value());
    EXPECT_EQ(caller.call("ecrans_lister", "{}", "panneau-1"),
              rejected("Fenetre principale absente"));
}

TEST_F(Displays, ScaleInfoOfTheCallingWindowChangesNothing) {
    const std::string record =
        R"({"largeur":1920,"hauteur":1080,"systeme":1.25,"auto":0.96,"applique":0.0})";
    EXPECT_EQ(caller.call("echelle_info"), resolved(record));
    panel->monitors = {side_monitor};
    EXPECT_EQ(caller.call("echelle_info", "{}", "panneau-1"),
              resolved(R"({"largeur":1280,"hauteur":1024,"systeme":1.0,"auto":1.0,)"
                       R"("applique":0.0})"));
    for (const auto& window : {main_window, panel, splash})
        EXPECT_TRUE(zooms(*window).empty());
}

TEST_F(Displays, ScaleRecordWithoutAMonitor) {
    const std::string unknown =
        R"({"largeur":0,"hauteur":0,"systeme":1.0,"auto":1.0,"applique":0.0})";
    platform::CapturedLines lines;
    main_window->monitors.clear();
    EXPECT_EQ(caller.call("echelle_info"), resolved(unknown));
    main_window->refuse["current_monitor"] = "monitor query failed";
    EXPECT_EQ(caller.call("echelle_info"), resolved(unknown));
    EXPECT_EQ(lines.error(), (std::vector<std::string>{
                                 "[Échelle] Aucun moniteur rendu par current_monitor",
                                 "[Échelle] current_monitor a échoué : monitor query failed",
                             }));
    EXPECT_EQ(caller.call("echelle_info", "{}", "ailleurs"),
              rejected("Fenetre inconnue : ailleurs"));
}

TEST_F(Displays, ExplicitFactorsAreLimitedAndReachEveryWindowButTheSplash) {
    struct Case {
        std::string_view facteur;
        std::string applied;
    };
    const Case cases[] = {
        {"3", "2.0"}, {"0.1", "0.5"}, {"1", "1.0"}, {"0.75", "0.75"}, {"-4", "0.5"}, {"2", "2.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(caller.call("echelle_definir", fmt::format(R"({{"facteur": {}}})", c.facteur)),
                  resolved(R"({"largeur":1920,"hauteur":1080,"systeme":1.25,"auto":0.96,)"
                           R"("applique":)" +
                           c.applied + "}"))
            << c.facteur;
    }
    const std::vector<std::string> applied{"zoom:2",    "zoom:0.5", "zoom:1",
                                           "zoom:0.75", "zoom:0.5", "zoom:2"};
    EXPECT_EQ(zooms(*main_window), applied);
    EXPECT_EQ(zooms(*panel), applied);
    EXPECT_TRUE(zooms(*splash).empty());
}

TEST_F(Displays, FactorThatIsNotFiniteAppliesOne) {
    for (const double factor : {std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::nan("")}) {
        const auto record = define_zoom(shell, "main", factor);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->applique, 1.0);
    }
    EXPECT_EQ(zooms(*panel), (std::vector<std::string>{"zoom:1", "zoom:1", "zoom:1"}));
}

TEST_F(Displays, WithoutAFactorTheCallingWindowsMonitorDecides) {
    const std::string record =
        R"({"largeur":1920,"hauteur":1080,"systeme":1.25,"auto":0.96,"applique":0.96})";
    EXPECT_EQ(caller.call("echelle_definir"), resolved(record));
    EXPECT_EQ(caller.call("echelle_definir", R"({"facteur": null})"), resolved(record));
    EXPECT_EQ(zooms(*main_window), (std::vector<std::string>{"zoom:0.96", "zoom:0.96"}));
    EXPECT_EQ(zooms(*panel), (std::vector<std::string>{"zoom:0.96", "zoom:0.96"}));
    EXPECT_TRUE(zooms(*splash).empty());

    // From a panel on another monitor: its monitor, and the panel is zoomed first.
    panel->monitors = {{"DP-2", {1920, 0}, {1920, 1080}, 1.5}};
    EXPECT_EQ(caller.call("echelle_definir", "{}", "panneau-1"),
              resolved(R"({"largeur":1920,"hauteur":1080,"systeme":1.5,"auto":0.8,)"
                       R"("applique":0.8})"));
    EXPECT_EQ(zooms(*main_window).back(), "zoom:0.8");
    EXPECT_EQ(zooms(*panel).back(), "zoom:0.8");
}

TEST_F(Displays, WithoutAFactorAnUnreadableMonitorChangesNothing) {
    platform::CapturedLines lines;
    main_window->monitors.clear();
    EXPECT_EQ(caller.call("echelle_definir"), rejected("moniteur illisible"));
    main_window->refuse["current_monitor"] = "monitor query failed";
    EXPECT_EQ(caller.call("echelle_definir", R"({"facteur": null})"),
              rejected("moniteur illisible"));
    for (const auto& window : {main_window, panel, splash})
        EXPECT_TRUE(zooms(*window).empty());
    EXPECT_EQ(lines.error(), (std::vector<std::string>{
                                 "[Échelle] Aucun moniteur rendu par current_monitor",
                                 "[Échelle] current_monitor a échoué : monitor query failed",
                             }));
}

TEST_F(Displays, ZoomFailuresDoNotFailTheCommand) {
    platform::CapturedLines lines;
    panel->refuse["zoom"] = "web view gone";
    main_window->zoom_refusal = "E_INVALIDARG";
    EXPECT_EQ(caller.call("echelle_definir", R"({"facteur": 1.5})").ok, true);
    EXPECT_EQ(lines.error(), (std::vector<std::string>{
                                 "[Échelle] SetZoomFactor a échoué : E_INVALIDARG",
                                 "[Échelle] with_webview indisponible : web view gone",
                             }));
    const auto wrong = caller.call("echelle_definir", R"({"facteur": "1.5"})");
    EXPECT_TRUE(wrong.payload.starts_with("invalid args `facteur` for command `echelle_definir`: "))
        << wrong;
}

}  // namespace
}  // namespace ordovan::echelle
