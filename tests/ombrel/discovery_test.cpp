// Finding the tool: the candidates and their order, the pins, the search-path probe, the
// version the page is told, and PHREEQC.
#include "ombrel/discovery.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ombrel/pins.h"
#include "ombrel_fixture.h"
#include "platform/paths.h"

namespace ordovan::ombrel::testing {
namespace {

const std::string tool(tool_file_name);
constexpr std::string_view demo_version = "ombrel 0.9.2 (démonstration)";

std::string text(const fs::path& path) {
    return platform::path_to_utf8(path);
}

using Discovery = OmbrelTest;

// The demo tool at `place`: a link to it, or on Windows, where links take a privilege, a copy.
void place_demo_tool(const fs::path& place) {
#ifdef _WIN32
    fs::copy_file(demo_tool(), place);
#else
    fs::create_symlink(demo_tool(), place);
#endif
}

// A parameter's name as a test name: letters and digits, the rest as "_".
constexpr auto case_name = [](const auto& info) {
    std::string name;
    for (const char c : std::string_view(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
};

TEST_F(Discovery, CandidatesFollowTheirOrderOfAuthority) {
    ombrel_epingler(text(place("pinned") / tool), text(place("root")));
    environment().set("ORDOVAN_OMBREL_PATH", place("ignored"));
    environment().set("ProgramFiles(x86)", place("programs-x86"));
    register_machine_path(text(place("registered")));
    const fs::path shell = place("shell");

    const std::vector<ToolLocation> expected{
        {place("pinned") / tool, origin::pinned_path},
        {place("root") / tool, origin::tool_root},
        {place("root") / "bin" / tool, origin::tool_root},
        {local_app_data() / "Ordovan" / "tools" / "ombrel" / tool, origin::user_install},
        {place("registered") / tool, origin::machine_registry},
        {program_files() / "OMBREL" / tool, origin::program_files},
        {place("programs-x86") / "OMBREL" / tool, origin::program_files},
        {shell / "binaries" / "ombrel" / tool, origin::shipped},
        {shell / "resources" / "binaries" / "ombrel" / tool, origin::shipped},
        {shell / "ombrel" / tool, origin::shipped},
        {shell / tool, origin::shipped},
    };
    EXPECT_EQ(ombrel_candidates(shell), expected);
}

// Each case arranges its world and says what discovery finds in it.
struct LocateCase {
    const char* name;
    std::function<std::optional<ToolLocation>(Discovery&)> arrange;
};

class LocateOmbrel : public Discovery, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(LocateOmbrel, FindsTheFirstExistingCandidate) {
    const auto expected = GetParam().arrange(*this);
    EXPECT_EQ(locate_ombrel(place("shell")), expected);
}

std::optional<ToolLocation> found(const fs::path& path, std::string_view origin) {
    make_file(path);
    return ToolLocation{path, origin};
}

const LocateCase locate_cases[] = {
    {"nothing anywhere", [](Discovery&) { return std::optional<ToolLocation>(); }},
    {"pinned path",
     [](Discovery& t) {
         ombrel_epingler(text(t.place("a") / tool), std::nullopt);
         return found(t.place("a") / tool, origin::pinned_path);
     }},
    {"pinned path that is missing: the next candidate",
     [](Discovery& t) {
         ombrel_epingler(text(t.place("missing") / tool), text(t.place("root")));
         return found(t.place("root") / tool, origin::tool_root);
     }},
    {"variable without a pin",
     [](Discovery& t) {
         t.environment().set("ORDOVAN_OMBREL_PATH", t.place("b") / tool);
         return found(t.place("b") / tool, origin::pinned_path);
     }},
    {"pin beats the variable",
     [](Discovery& t) {
         make_file(t.place("b") / tool);
         t.environment().set("ORDOVAN_OMBREL_PATH", t.place("b") / tool);
         ombrel_epingler(text(t.place("a") / tool), std::nullopt);
         return found(t.place("a") / tool, origin::pinned_path);
     }},
    {"blank pin clears it: the variable applies again",
     [](Discovery& t) {
         make_file(t.place("a") / tool);
         ombrel_epingler(text(t.place("a") / tool), std::nullopt);
         ombrel_epingler("   ", std::nullopt);
         t.environment().set("ORDOVAN_OMBREL_PATH", t.place("b") / tool);
         return found(t.place("b") / tool, origin::pinned_path);
     }},
    {"blank variable is no candidate",
     [](Discovery& t) {
         t.environment().set("ORDOVAN_OMBREL_PATH", std::string(" \t"));
         return found(t.place("shell") / tool, origin::shipped);
     }},
    {"root holds the tool",
     [](Discovery& t) {
         t.environment().set("OMBREL_HOME", t.place("home"));
         make_file(t.place("home") / "bin" / tool);
         return found(t.place("home") / tool, origin::tool_root);
     }},
    {"root's bin folder holds the tool",
     [](Discovery& t) {
         t.environment().set("OMBREL_HOME", t.place("home"));
         return found(t.place("home") / "bin" / tool, origin::tool_root);
     }},
    {"pinned root beats OMBREL_HOME",
     [](Discovery& t) {
         make_file(t.place("home") / tool);
         t.environment().set("OMBREL_HOME", t.place("home"));
         ombrel_epingler(std::nullopt, text(t.place("pinned-root")));
         return found(t.place("pinned-root") / tool, origin::tool_root);
     }},
    {"a folder with the tool's name is passed over",
     [](Discovery& t) {
         fs::create_directories(t.place("home") / tool);
         t.environment().set("OMBREL_HOME", t.place("home"));
         return found(t.place("home") / "bin" / tool, origin::tool_root);
     }},
#ifndef _WIN32  // creating a link takes a privilege on Windows
    {"a link to the tool counts",
     [](Discovery& t) {
         make_file(t.place("elsewhere") / "real");
         fs::create_directories(t.place("home"));
         fs::create_symlink(t.place("elsewhere") / "real", t.place("home") / tool);
         t.environment().set("OMBREL_HOME", t.place("home"));
         return std::optional<ToolLocation>({t.place("home") / tool, origin::tool_root});
     }},
#endif
    {"per-user install",
     [](Discovery& t) {
         return found(t.local_app_data() / "Ordovan" / "tools" / "ombrel" / tool,
                      origin::user_install);
     }},
    {"registry value naming a folder",
     [](Discovery& t) {
         t.register_machine_path(text(t.place("registered")));
         return found(t.place("registered") / tool, origin::machine_registry);
     }},
    {"registry value naming the file",
     [](Discovery& t) {
         t.register_machine_path(text(t.place("registered") / "ombrel-cli"));
         return found(t.place("registered") / "ombrel-cli", origin::machine_registry);
     }},
    {"registry value with spaces around it",
     [](Discovery& t) {
         t.register_machine_path("  " + text(t.place("with space")) + " \t");
         return found(t.place("with space") / tool, origin::machine_registry);
     }},
    {"registry value naming nothing: the next candidate",
     [](Discovery& t) {
         t.register_machine_path(text(t.place("gone")));
         return found(t.program_files() / "OMBREL" / tool, origin::program_files);
     }},
    {"ProgramFiles(x86)",
     [](Discovery& t) {
         t.environment().set("ProgramFiles(x86)", t.place("x86"));
         return found(t.place("x86") / "OMBREL" / tool, origin::program_files);
     }},
    {"shipped under binaries",
     [](Discovery& t) {
         return found(t.place("shell") / "binaries" / "ombrel" / tool, origin::shipped);
     }},
    {"shipped under resources",
     [](Discovery& t) {
         return found(t.place("shell") / "resources" / "binaries" / "ombrel" / tool,
                      origin::shipped);
     }},
    {"shipped in its own folder",
     [](Discovery& t) { return found(t.place("shell") / "ombrel" / tool, origin::shipped); }},
    {"shipped beside the shell",
     [](Discovery& t) { return found(t.place("shell") / tool, origin::shipped); }},
    {"on the search path, even when --version fails",
     [](Discovery& t) {
         place_demo_tool(t.search_path() / tool);
         t.environment().set("OMBREL_DEMO_VERSION_EXIT", std::string("3"));
         return std::optional<ToolLocation>({fs::path(tool), origin::search_path});
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, LocateOmbrel, ::testing::ValuesIn(locate_cases), case_name);

TEST_F(Discovery, AMissingPinnedPathStaysPinned) {
    ombrel_epingler(text(place("missing") / tool), std::nullopt);
    EXPECT_EQ(locate_ombrel(place("shell")), std::nullopt);
    EXPECT_EQ(pinned_path().get(), text(place("missing") / tool));
}

TEST_F(Discovery, PinsKeepTheirTextUntrimmedAndBothAreAlwaysWritten) {
    EXPECT_EQ(call("ombrel_epingler", {{"chemin", " /a/b "}, {"racine", "/r"}}).value, nullptr);
    EXPECT_EQ(pinned_path().get(), " /a/b ");
    EXPECT_EQ(configured_root(), fs::path("/r"));

    EXPECT_TRUE(call("ombrel_epingler", {{"chemin", "/c"}}).ok);
    EXPECT_EQ(configured_root(), std::nullopt);

    EXPECT_TRUE(call("ombrel_epingler").ok);
    EXPECT_EQ(pinned_path().get(), std::nullopt);

    const Answer wrong = call("ombrel_epingler", {{"chemin", 5}});
    EXPECT_FALSE(wrong.ok);
    EXPECT_TRUE(wrong.error.starts_with("invalid args `chemin` for command `ombrel_epingler`: "))
        << wrong.error;
}

TEST_F(Discovery, InfoWithNothingFound) {
    const Answer answer = call("ombrel_info");
    EXPECT_EQ(answer.value.dump(),
              R"({"present":false,"chemin":null,"origine":null,"version":null})");
}

TEST_F(Discovery, InfoGivesTheTrimmedVersion) {
    use_demo_tool();
    Json expected = Json::object();
    expected["present"] = true;
    expected["chemin"] = text(demo_tool());
    expected["origine"] = origin::pinned_path;
    expected["version"] = demo_version;
    EXPECT_EQ(call("ombrel_info").value, expected);
}

TEST_F(Discovery, InfoWithoutVersionWhenTheProbeFails) {
    use_demo_tool();
    environment().set("OMBREL_DEMO_VERSION_EXIT", std::string("2"));
    EXPECT_EQ(call("ombrel_info").value["version"], nullptr);

    // A file that is not a program is found, but cannot say its version.
    make_file(place("not-a-program") / tool);
    environment().set("ORDOVAN_OMBREL_PATH", place("not-a-program") / tool);
    const Json info = call("ombrel_info").value;
    EXPECT_EQ(info["present"], true);
    EXPECT_EQ(info["version"], nullptr);
}

TEST_F(Discovery, APinnedBareNameIsTheFileInTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::create_directories(place("here"));
    fs::copy_file(demo_tool(), place("here") / tool);
    fs::current_path(place("here"));
    ombrel_epingler(tool, std::nullopt);
    const auto located = locate_ombrel(place("shell"));
    fs::current_path(before);
    ASSERT_TRUE(located);
    EXPECT_EQ(located->path, fs::path(".") / tool);
    EXPECT_EQ(located->origin, origin::pinned_path);
}

// Only the folders of the search path are searched, never the current folder, whether the
// system's own search would look there or a relative folder of PATH names it; and the tool
// found there is the one that runs.
TEST_F(Discovery, TheSearchPathIsNeverTheCurrentFolder) {
#ifdef _WIN32
    const std::string separator = ";";
#else
    const std::string separator = ":";
#endif
    const fs::path before = fs::current_path();
    fs::create_directories(place("here"));
    place_demo_tool(place("here") / tool);
    fs::current_path(place("here"));
    std::vector<std::optional<ToolLocation>> found;
    for (const std::string& search_path_text :
         {text(search_path()), "." + separator + text(search_path()),
          separator + text(search_path())}) {
        environment().set("PATH", search_path_text);
        found.push_back(locate_ombrel(place("shell")));
    }
    fs::remove(place("here") / tool);
    make_file(place("here") / tool);  // not a program
    place_demo_tool(search_path() / tool);
    const Json version = call("ombrel_info").value["version"];
    fs::current_path(before);
    EXPECT_EQ(found, std::vector<std::optional<ToolLocation>>(3));
    EXPECT_EQ(version, demo_version);
}

TEST_F(Discovery, InfoForATrueSearchPathToolReportsTheBareName) {
    place_demo_tool(search_path() / tool);
    EXPECT_EQ(call("ombrel_info").value.dump(),
              fmt::format(R"({{"present":true,"chemin":"{}","origine":"PATH","version":"{}"}})",
                          tool, demo_version));
    environment().set("OMBREL_DEMO_VERSION_EXIT", std::string("1"));
    EXPECT_EQ(
        call("ombrel_info").value.dump(),
        fmt::format(R"({{"present":true,"chemin":"{}","origine":"PATH","version":null}})", tool));
}

// ---- PHREEQC ----

#ifdef _WIN32
const std::string phreeqc = "phreeqc.exe";
#else
const std::string phreeqc = "phreeqc";
#endif

struct PhreeqcCase {
    const char* name;
    std::function<Json(Discovery&)> arrange;  // the call's arguments
    std::function<Json(Discovery&)> expected;
};

class PhreeqcChemin : public Discovery, public ::testing::WithParamInterface<PhreeqcCase> {};

TEST_P(PhreeqcChemin, RepliesWithTheFirstExistingCandidate) {
    const Json arguments = GetParam().arrange(*this);
    EXPECT_EQ(call("phreeqc_chemin", arguments).value, GetParam().expected(*this));
}

const PhreeqcCase phreeqc_cases[] = {
    {"nothing", [](Discovery&) { return Json::object(); }, [](Discovery&) { return Json(); }},
    {"pin beats the variable, its text as given",
     [](Discovery& t) {
         make_file(t.place("pinned") / phreeqc);
         make_file(t.place("variable") / phreeqc);
         t.environment().set("PHREEQC_EXE", t.place("variable") / phreeqc);
         return Json{{"epingle", text(t.place("pinned") / ".." / "pinned" / phreeqc)}};
     },
     [](Discovery& t) { return Json(text(t.place("pinned") / ".." / "pinned" / phreeqc)); }},
    {"missing pin: the variable",
     [](Discovery& t) {
         make_file(t.place("variable") / phreeqc);
         t.environment().set("PHREEQC_EXE", t.place("variable") / phreeqc);
         return Json{{"epingle", text(t.place("nothing"))}};
     },
     [](Discovery& t) { return Json(text(t.place("variable") / phreeqc)); }},
    {"blank pin: the variable",
     [](Discovery& t) {
         make_file(t.place("variable") / phreeqc);
         t.environment().set("PHREEQC_EXE", t.place("variable") / phreeqc);
         return Json{{"epingle", "  "}};
     },
     [](Discovery& t) { return Json(text(t.place("variable") / phreeqc)); }},
    {"USGS folder before phreeqc bin",
     [](Discovery& t) {
         make_file(t.program_files() / "USGS" / phreeqc);
         make_file(t.program_files() / "phreeqc" / "bin" / phreeqc);
         return Json{{"epingle", nullptr}};
     },
     [](Discovery& t) { return Json(text(t.program_files() / "USGS" / phreeqc)); }},
    {"phreeqc bin",
     [](Discovery& t) {
         make_file(t.program_files() / "phreeqc" / "bin" / phreeqc);
         return Json::object();
     },
     [](Discovery& t) { return Json(text(t.program_files() / "phreeqc" / "bin" / phreeqc)); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, PhreeqcChemin, ::testing::ValuesIn(phreeqc_cases), case_name);

}  // namespace
}  // namespace ordovan::ombrel::testing
