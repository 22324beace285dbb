// Panel windows through their page commands on an in-memory shell: slots, the panel page
// address, the geometry rule, and every failure.
#include "windows/panel_windows.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/command_caller.h"
#include "support/recording_shell.h"

namespace ordovan::windows {
namespace {

using testing::CommandCaller;
using testing::RecordingShell;
using testing::RecordingWindow;
using testing::rejected;
using testing::resolved;

constexpr std::string_view page = "http://localhost:8001/static/panneau_detache.html";

class PanelWindows : public ::testing::Test {
protected:
    RecordingShell shell;
    CommandCaller caller{shell};

    void SetUp() override {
        shell::WindowSpec main_spec;
        main_spec.label = "main";
        ASSERT_TRUE(shell.create_window(main_spec).has_value());
    }

    testing::CommandAnswer open(std::string_view arguments) {
        return caller.call("fenetre_panneau_ouvrir", arguments);
    }

    std::size_t window_count() { return shell.windows().size(); }
};

TEST_F(PanelWindows, OpensThePanelsInTheFirstSlotOnThePanelPage) {
    EXPECT_EQ(open(R"({"panneaux": ["carte", "journal"]})"), resolved(R"("panneau-1")"));

    const auto window = shell.recording_window("panneau-1");
    ASSERT_NE(window, nullptr);
    const shell::WindowSpec& spec = window->spec();
    EXPECT_EQ(spec.url, fmt::format("{}?p=carte%2Cjournal", page));
    EXPECT_EQ(spec.title, "Ordovan");
    EXPECT_EQ(spec.inner_size, (shell::LogicalSize{520, 760}));
    EXPECT_FALSE(spec.position.has_value());
    EXPECT_TRUE(spec.menu_bar);
    EXPECT_TRUE(spec.resizable && spec.decorations);
    EXPECT_TRUE(window->visible());
    EXPECT_EQ(window->actions(), std::vector<std::string>{"show"});
}

TEST_F(PanelWindows, PanelIdsAreJoinedAndEncodedByteByByte) {
    struct Case {
        std::vector<std::string> ids;
        std::string_view query;
    };
    const Case cases[] = {
        {{"é"}, "%C3%A9"},
        {{"vue générale"}, "vue%20g%C3%A9n%C3%A9rale"},
        {{"AZaz09-._~"}, "AZaz09-._~"},
        {{"a,b", "c"}, "a%2Cb%2Cc"},
        {{"x/y?z&w=v#"}, "x%2Fy%3Fz%26w%3Dv%23"},
        {{"100%", "+"}, "100%25%2C%2B"},
        {{"", ""}, "%2C"},
        {{"carte", "carte"}, "carte%2Ccarte"},  // ids are neither checked nor deduplicated
        {{" padded "}, "%20padded%20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encode_panel_ids(c.ids), c.query) << c.ids.front();
    }
    // The same through the command, seen in the address the window loads.
    EXPECT_EQ(open(R"({"panneaux": ["é", "a b"]})"), resolved(R"("panneau-1")"));
    EXPECT_EQ(shell.recording_window("panneau-1")->spec().url,
              fmt::format("{}?p=%C3%A9%2Ca%20b", page));
}

TEST_F(PanelWindows, SlotsFollowTheWindowsThatExist) {
    EXPECT_EQ(open(R"({"panneaux": ["a"]})"), resolved(R"("panneau-1")"));
    EXPECT_EQ(open(R"({"panneaux": ["b"]})"), resolved(R"("panneau-2")"));
    EXPECT_EQ(open(R"({"panneaux": ["c"]})"), resolved(R"("panneau-3")"));
    EXPECT_EQ(caller.call("fenetre_panneau_fermer", R"({"label": "panneau-2"})"), resolved("null"));
    EXPECT_EQ(caller.call("fenetres_panneaux_lister"), resolved(R"(["panneau-1","panneau-3"])"));

    // With 1 and 3 open, the next open takes 2; the same panels may be open twice.
    EXPECT_EQ(open(R"({"panneaux": ["a"]})"), resolved(R"("panneau-2")"));
    EXPECT_EQ(caller.call("fenetres_panneaux_lister"),
              resolved(R"(["panneau-1","panneau-2","panneau-3"])"));
    EXPECT_EQ(open(R"({"panneaux": ["d"]})"), resolved(R"("panneau-4")"));

    const std::size_t before = window_count();
    EXPECT_EQ(open(R"({"panneaux": ["e"]})"),
              rejected("Les 4 emplacements de fenetre sont occupes"));
    EXPECT_EQ(window_count(), before);

    // A window closed by other means frees its slot as well.
    ASSERT_TRUE(shell.find_window("panneau-3")->close().has_value());
    EXPECT_EQ(open(R"({"panneaux": ["f"]})"), resolved(R"("panneau-3")"));
}

TEST_F(PanelWindows, ListIsEmptyWithoutPanelsAndIgnoresOtherWindows) {
    shell::WindowSpec other;
    other.label = "panneau-5";
    ASSERT_TRUE(shell.create_window(other).has_value());
    EXPECT_EQ(caller.call("fenetres_panneaux_lister"), resolved("[]"));
    EXPECT_EQ(open(R"({"panneaux": ["a"]})"), resolved(R"("panneau-1")"));
}

TEST_F(PanelWindows, GeometryPlacesTheWindowWithSidesOfAtLeast200) {
    struct Case {
        std::string_view geometry;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        {"[100, 50, 150, 0]", {"position:100,50", "physical_size:200x200", "show"}},
        {"[-1920, 30, 800, 600]", {"position:-1920,30", "physical_size:800x600", "show"}},
        {"[0, -40, 200, 201]", {"position:0,-40", "physical_size:200x201", "show"}},
        {"[5, 6, -300, -2147483648]", {"position:5,6", "physical_size:200x200", "show"}},
        {"[2147483647, -2147483648, 2147483647, 1]",
         {"position:2147483647,-2147483648", "physical_size:2147483647x200", "show"}},
        {"null", {"show"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(open(fmt::format(R"({{"panneaux": ["carte"], "geometrie": {}}})", c.geometry)),
                  resolved(R"("panneau-1")"));
        EXPECT_EQ(shell.recording_window("panneau-1")->actions(), c.actions) << c.geometry;
        ASSERT_TRUE(shell.find_window("panneau-1")->close().has_value());
    }
}

TEST_F(PanelWindows, GeometryReadBackRestoresTheWindow) {
    ASSERT_EQ(open(R"({"panneaux": ["carte"]})"), resolved(R"("panneau-1")"));
    const auto first = shell.recording_window("panneau-1");
    first->position = {-1500, 220};
    first->size = {640, 480};
    const auto read = caller.call("fenetre_panneau_geometrie", R"({"label": "panneau-1"})");
    EXPECT_EQ(read, resolved("[-1500,220,640,480]"));
    ASSERT_EQ(caller.call("fenetre_panneau_fermer", R"({"label": "panneau-1"})"), resolved("null"));

    ASSERT_EQ(open(fmt::format(R"({{"panneaux": ["carte"], "geometrie": {}}})", read.payload)),
              resolved(R"("panneau-1")"));
    EXPECT_EQ(caller.call("fenetre_panneau_geometrie", R"({"label": "panneau-1"})"), read);
}

TEST_F(PanelWindows, RefusedPlaceIsIgnoredButARefusedShowFails) {
    shell.prepare_window = [](RecordingWindow& window) {
        window.refuse["physical_size"] = "size refused";
        window.refuse["position"] = "position refused";
    };
    EXPECT_EQ(open(R"({"panneaux": ["carte"], "geometrie": [1, 2, 300, 400]})"),
              resolved(R"("panneau-1")"));
    EXPECT_TRUE(shell.recording_window("panneau-1")->visible());

    shell.prepare_window = [](RecordingWindow& window) { window.refuse["show"] = "cannot show"; };
    EXPECT_EQ(open(R"({"panneaux": ["carte"]})"), rejected("cannot show"));
    // The window that could not be shown stays, and keeps its slot.
    EXPECT_NE(shell.find_window("panneau-2"), nullptr);
}

TEST_F(PanelWindows, OpenFailures) {
    EXPECT_EQ(open(R"({"panneaux": []})"), rejected("Aucun panneau demande"));
    EXPECT_EQ(window_count(), 1u);

    shell.refuse_windows = "a window with the label `panneau-1` already exists";
    EXPECT_EQ(open(R"({"panneaux": ["carte"]})"),
              rejected("a window with the label `panneau-1` already exists"));
    shell.refuse_windows.clear();

    EXPECT_EQ(open("{}"), rejected("command fenetre_panneau_ouvrir missing required key panneaux"));
    for (const char* arguments : {R"({"panneaux": ["a"], "geometrie": [1, 2, 3]})",
                                  R"({"panneaux": ["a"], "geometrie": [1, 2, 3, 4, 5]})",
                                  R"({"panneaux": ["a"], "geometrie": [1.5, 2, 3, 4]})",
                                  R"({"panneaux": ["a"], "geometrie": [2147483648, 2, 3, 4]})",
                                  R"({"panneaux": ["a"], "geometrie": {"x": 1}})"}) {
        const auto answer = open(arguments);
        EXPECT_FALSE(answer.ok) << arguments;
        EXPECT_TRUE(answer.payload.starts_with(
            "invalid args `geometrie` for command `fenetre_panneau_ouvrir`: "))
            << answer.payload;
    }
    EXPECT_EQ(window_count(), 1u);
}

TEST_F(PanelWindows, AddressThatIsNotAUrlIsRefused) {
    const std::vector<std::string> ids{"carte"};
    EXPECT_EQ(open_panel_window(shell, ids, std::nullopt, "http://local host:8001/panel.html"),
              std::unexpected(
                  std::string(R"(URL de panneau invalide : invalid character " " at byte 12)")));
    EXPECT_EQ(window_count(), 1u);

    struct Case {
        std::string_view address;
        std::string_view reason;  // empty when valid
    };
    const Case cases[] = {
        {"http://localhost:8001/static/panneau_detache.html?p=a%2Cb", ""},
        {"https://localhost/p?x=1#top", ""},
        {"localhost:8001/p", "URL without a host"},
        {"/static/panneau_detache.html", "relative URL without a base"},
        {"1http://localhost/", "relative URL without a base"},
        {"http:///p", "empty host"},
        {"http://localhost:80a1/p", "invalid port number"},
        {"http://localhost:65536/p", "invalid port number"},
        {"http://localhost/p?p=%2", "invalid percent-encoding at byte 21"},
        {"http://localhost/p?p=%G1", "invalid percent-encoding at byte 21"},
        {"http://localhost/p?p=\"x\"", R"(invalid character "\"" at byte 21)"},
    };
    for (const Case& c : cases) {
        const auto checked = check_url(c.address);
        EXPECT_EQ(checked ? std::string() : checked.error(), c.reason) << c.address;
    }
}

TEST_F(PanelWindows, CloseMoveAndGeometryOfAnyLabel) {
    ASSERT_EQ(open(R"({"panneaux": ["carte"]})"), resolved(R"("panneau-1")"));
    const auto panel = shell.recording_window("panneau-1");
    panel->position = {10, 20};
    panel->size = {520, 760};

    EXPECT_EQ(
        caller.call("fenetre_panneau_deplacer", R"({"label": "panneau-1", "x": -300, "y": 40})"),
        resolved("null"));
    EXPECT_EQ(caller.call("fenetre_panneau_geometrie", R"({"label": "panneau-1"})"),
              resolved("[-300,40,520,760]"));
    // Any window, not only panel slots.
    EXPECT_EQ(caller.call("fenetre_panneau_deplacer", R"({"label": "main", "x": 5, "y": 6})"),
              resolved("null"));
    EXPECT_EQ(shell.recording_window("main")->position, (shell::PhysicalPosition{5, 6}));

    // Absent windows.
    EXPECT_EQ(caller.call("fenetre_panneau_deplacer", R"({"label": "panneau-4", "x": 1, "y": 2})"),
              rejected("Fenetre inconnue : panneau-4"));
    EXPECT_EQ(caller.call("fenetre_panneau_geometrie", R"({"label": "ailleurs"})"),
              rejected("Fenetre inconnue : ailleurs"));
    EXPECT_EQ(caller.call("fenetre_panneau_fermer", R"({"label": "panneau-3"})"), resolved("null"));

    // Refusals of the window system.
    panel->refuse["position"] = "cannot move";
    EXPECT_EQ(caller.call("fenetre_panneau_deplacer", R"({"label": "panneau-1", "x": 1, "y": 2})"),
              rejected("cannot move"));
    panel->refuse["outer_position"] = "unreadable";
    EXPECT_EQ(caller.call("fenetre_panneau_geometrie", R"({"label": "panneau-1"})"),
              rejected("Geometrie indisponible"));
    panel->refuse.erase("outer_position");
    panel->refuse["inner_size"] = "unreadable";
    EXPECT_EQ(caller.call("fenetre_panneau_geometrie", R"({"label": "panneau-1"})"),
              rejected("Geometrie indisponible"));
    panel->refuse["close"] = "cannot close";
    EXPECT_EQ(caller.call("fenetre_panneau_fermer", R"({"label": "panneau-1"})"),
              rejected("cannot close"));
    panel->refuse.clear();
    EXPECT_EQ(caller.call("fenetre_panneau_fermer", R"({"label": "panneau-1"})"), resolved("null"));
    EXPECT_TRUE(panel->closed());

    // Argument kinds.
    EXPECT_EQ(caller.call("fenetre_panneau_deplacer", R"({"label": "main", "x": 1})"),
              rejected("command fenetre_panneau_deplacer missing required key y"));
    const auto fractional =
        caller.call("fenetre_panneau_deplacer", R"({"label": "main", "x": 1.5, "y": 2})");
    EXPECT_TRUE(
        fractional.payload.starts_with("invalid args `x` for command `fenetre_panneau_deplacer`: "))
        << fractional;
    EXPECT_EQ(caller.call("fenetre_panneau_fermer", "{}"),
              rejected("command fenetre_panneau_fermer missing required key label"));
}

TEST_F(PanelWindows, ClosingTheMainWindowByLabelGoesThroughTheCloseRules) {
    EXPECT_EQ(caller.call("fenetre_panneau_fermer", R"({"label": "main"})"), resolved("null"));
    const auto main_window = shell.recording_window("main");
    const auto actions = main_window->actions();
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back(), "request_close");
    EXPECT_FALSE(main_window->closed()) << "the main window was destroyed past the close rules";
}

}  // namespace
}  // namespace ordovan::windows
