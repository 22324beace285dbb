// Every deliberate way out of the shell, each right after a page stored its data: the next
// run, in the same user folders, reads it all back, and the quit prints and does what it did.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/json.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct QuitPath {
    std::string_view name;
    // The line the quit starts with; every quit then asks the backend to stop.
    std::string_view first_line;
};

constexpr QuitPath quit_paths[] = {
    {"close", "[App] Fermeture demandée - arrêt du backend..."},
    {"menu", "Menu: Quitter"},
    {"tray", "[App] Quitter demande depuis la zone de notification"},
    {"relaunch", "[Command] relaunch_app"},
    {"sigterm", "[App] Arrêt demandé par le système - arrêt du backend..."},
};

// Runs a probe to its end; what it printed.
std::string run_probe(const fs::path& records, std::vector<std::string> arguments,
                      const fs::path& probe_program = QUIT_PROBE) {
    const fs::path output = records / ("output-" + arguments.front() + ".txt");
    arguments.insert(arguments.begin(), records.string());
    arguments.insert(arguments.begin(), probe_program.string());
    arguments.insert(arguments.begin(), "exec \"$0\" \"$@\" >\"$OUTPUT\" 2>&1");
    arguments.insert(arguments.begin(), "-c");
    auto probe = platform::Process::start({.program = "/bin/sh",
                                           .arguments = arguments,
                                           .set_environment = {{"OUTPUT", output.string()}}});
    EXPECT_TRUE(probe.has_value());
    if (!probe) return {};
    EXPECT_EQ(probe->wait().value_or(-1), 0) << read_file(output);
    return read_file(output);
}

bool ends_within(platform::ProcessId id, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (platform::process_running(id)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

platform::ProcessId recorded_id(const fs::path& file, std::chrono::seconds limit = 10s) {
    EXPECT_TRUE(wait_for_file(file, limit)) << file;
    return std::stoll(read_file(file));
}

// Folders named as the web engine names its own, anywhere in the user's folders.
std::vector<fs::path> stray_engine_folders() {
    std::vector<fs::path> found;
    const fs::path home = std::getenv("HOME");
    for (const fs::path& root :
         {home, fs::path(std::getenv("LOCALAPPDATA")), fs::path(std::getenv("APPDATA"))}) {
        std::error_code error;
        for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
             entry.increment(error)) {
            if (entry->path().filename() == "QtWebEngine") found.push_back(entry->path());
        }
    }
    return found;
}

void PrintTo(const QuitPath& path, std::ostream* out) {
    *out << path.name;
}

class QuitPaths : public ::testing::TestWithParam<QuitPath> {};

TEST_P(QuitPaths, PageDataSurvivesAndTheQuitIsUnchanged) {
    const QuitPath& path = GetParam();
    TempDir records;
    const std::string value = "kept-by-" + std::string(path.name);

    const std::string output = run_probe(records.path(), {"write", std::string(path.name), value});

    EXPECT_NE(output.find(std::string(path.first_line) + "\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("Destroyed recu"), std::string::npos) << output;
    if (path.name == "relaunch") {
        // The new run holds the instance: it goes by its id before the next run.
        const platform::ProcessId relaunched = recorded_id(records / "relaunched.pid");
        EXPECT_TRUE(platform::process_running(relaunched));
        EXPECT_TRUE(platform::kill_process_tree(relaunched).has_value());
        EXPECT_TRUE(ends_within(relaunched, 10s));
    }
    const platform::ProcessId backend = recorded_id(records / "backend.pid");
    EXPECT_GT(output.find("[App] Backend arrêté\n"), output.find(path.first_line)) << output;
    EXPECT_NE(output.find("[App] Backend arrêté\n"), std::string::npos) << output;
    // One request, with the run's token.
    EXPECT_EQ(read_file(records / "shutdown.txt"), "desktop-close\n");
    EXPECT_TRUE(ends_within(backend, 5s));

    run_probe(records.path(), {"read"});
    const auto read_back = platform::parse_json_strict(read_file(records / "read.json"));
    ASSERT_TRUE(read_back.has_value()) << read_file(records / "read.json");
    EXPECT_EQ(read_back->value("localStorage", platform::Json()), value);
    EXPECT_EQ(read_back->value("cookie", platform::Json()), value);
    EXPECT_EQ(read_back->value("indexedDB", platform::Json()), value);

    const fs::path web_data = platform::local_app_data_dir().value() / "Ordovan" / "webview";
    struct stat status {};
    ASSERT_EQ(::stat(web_data.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::is_empty(web_data));
    EXPECT_EQ(stray_engine_folders(), std::vector<fs::path>());
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, QuitPaths, ::testing::ValuesIn(quit_paths),
                         [](const auto& info) { return std::string(info.param.name); });

// The demo backend started by the launcher, then relaunch_app from the page: the old backend is
// gone before the new one starts, and the new one takes the new run's token.
TEST(Relaunch, TheNewRunDrivesItsOwnBackendWithItsOwnToken) {
    TempDir records;
    const std::string output = run_probe(records.path(), {"first"}, RELAUNCH_PROBE);
    const platform::ProcessId first_backend = recorded_id(records / "first-backend.pid");
    const platform::ProcessId relaunched = recorded_id(records / "relaunched.pid");
    EXPECT_FALSE(platform::process_running(first_backend));

    const platform::ProcessId second_backend = recorded_id(records / "second-backend.pid", 90s);
    EXPECT_NE(second_backend, first_backend);
    EXPECT_TRUE(wait_for_file(records / "relay.json", 30s))
        << read_file(records / "output-first.txt");
    const auto relayed = platform::parse_json_strict(read_file(records / "relay.json"));
    ASSERT_TRUE(relayed.has_value()) << read_file(records / "relay.json");
    EXPECT_TRUE(relayed->contains("mode")) << relayed->dump();
    EXPECT_TRUE(platform::process_running(second_backend));

    // Killed outright, the relaunched shell still takes its backend with it.
    EXPECT_TRUE(platform::kill_process_tree(relaunched).has_value());
    EXPECT_TRUE(ends_within(relaunched, 10s));
    EXPECT_TRUE(ends_within(second_backend, 10s)) << output;
}

}  // namespace
}  // namespace ordovan::testing
