// The event that tells the main page where a closing panel window stood.
#include "windows/panel_close_event.h"

#include <gtest/gtest.h>

#include "main/app_settings.h"
#include "main/application.h"
#include "support/recording_shell.h"
#include "support/scoped_environment.h"

namespace ordovan::windows {
namespace {

using testing::RecordingShell;
using testing::RecordingWindow;

class PanelCloseEvent : public ::testing::Test {
protected:
    RecordingShell shell;

    std::shared_ptr<RecordingWindow> window(const std::string& label) {
        shell::WindowSpec spec;
        spec.label = label;
        EXPECT_TRUE(shell.create_window(spec).has_value());
        return shell.recording_window(label);
    }

    std::vector<std::string> emitted(RecordingWindow& to) {
        std::vector<std::string> events;
        for (const std::string& action : to.actions()) {
            if (action.starts_with("emit:")) events.push_back(action);
        }
        return events;
    }
};

TEST_F(PanelCloseEvent, MainPageReceivesTheLabelAndTheGeometry) {
    const auto main_window = window("main");
    const auto panel = window("panneau-2");
    const auto other_panel = window("panneau-1");
    panel->position = {-1200, 35};
    panel->size = {520, 760};

    announce_panel_closing(shell, *panel);

    EXPECT_EQ(
        emitted(*main_window),
        std::vector<std::string>{
            R"(emit:fenetre-panneau-fermee:{"label":"panneau-2","geometrie":[-1200,35,520,760]})"});
    EXPECT_TRUE(emitted(*panel).empty());
    EXPECT_TRUE(emitted(*other_panel).empty());
    // The close itself is left to the shell.
    EXPECT_FALSE(panel->closed());
}

TEST_F(PanelCloseEvent, UnreadableGeometryIsSentAsNull) {
    const auto main_window = window("main");
    const auto panel = window("panneau-4");
    panel->refuse["inner_size"] = "gone";
    announce_panel_closing(shell, *panel);
    panel->refuse = {{"outer_position", "gone"}};
    announce_panel_closing(shell, *panel);
    const std::string expected =
        R"(emit:fenetre-panneau-fermee:{"label":"panneau-4","geometrie":null})";
    EXPECT_EQ(emitted(*main_window), (std::vector<std::string>{expected, expected}));
}

TEST_F(PanelCloseEvent, OtherWindowsSendNothing) {
    const auto main_window = window("main");
    for (const char* label : {"main", "splashscreen", "panneau-5", "panneau", "Panneau-1"}) {
        const auto closing = label == std::string("main") ? main_window : window(label);
        announce_panel_closing(shell, *closing);
    }
    EXPECT_TRUE(emitted(*main_window).empty());
}

TEST_F(PanelCloseEvent, WithoutAMainWindowNothingIsSent) {
    const auto panel = window("panneau-1");
    announce_panel_closing(shell, *panel);
    EXPECT_TRUE(emitted(*panel).empty());
    // A main page that does not take the event changes nothing either.
    const auto main_window = window("main");
    main_window->refuse["emit"] = "not listening";
    announce_panel_closing(shell, *panel);
}

// The program's close handler sends the event and lets the panel close.
TEST_F(PanelCloseEvent, CloseHandlerOfTheProgramAnnouncesPanels) {
    testing::IsolatedUserFolders folders;
    main::Application application = main::Application::start();
    const shell::AppDefinition definition = application.definition({});
    const auto main_window = window("main");
    const auto panel = window("panneau-3");

    EXPECT_TRUE(definition.handlers.close_requested(shell, *panel));
    EXPECT_EQ(emitted(*main_window).size(), 1u);
}

}  // namespace
}  // namespace ordovan::windows
