// A test's own world for the tool integration: user folders, temporary folder, program folders,
// search path and tool variables of its own, empty pins, and the page commands dispatched
// through the registry onto a worker pool.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_state.h"
#include "commands/command_registry.h"
#include "editions/edition.h"
#include "platform/json.h"
#include "support/recording_shell.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace ordovan::ombrel::testing {

namespace fs = std::filesystem;
using platform::Json;

// One answer of a command: its JSON value, or its error text.
struct Answer {
    bool ok = false;
    Json value;         // when ok
    std::string error;  // otherwise

    friend std::ostream& operator<<(std::ostream& out, const Answer& answer) {
        return out << (answer.ok ? "resolved " + answer.value.dump() : "rejected " + answer.error);
    }
};

// The answer of a command that was dispatched and may not have answered yet.
class PendingAnswer {
public:
    PendingAnswer();
    shell::Reply reply() const;
    // Waits for the answer; a test that never gets one fails instead of hanging.
    Answer wait() const;
    bool answered() const;

private:
    struct Shared {
        mutable std::mutex lock;
        std::condition_variable arrived;
        std::optional<Answer> answer;
    };
    std::shared_ptr<Shared> shared_;
};

// Public helpers, so that tables of cases can arrange their world through them.
class OmbrelTest : public ::testing::Test {
public:
    OmbrelTest();
    ~OmbrelTest() override;

    ::ordovan::testing::ScopedEnvironment& environment() { return folders_.environment(); }

    // The folder the tool commands use as the system temporary folder.
    fs::path temp() const { return place_ / "tmp"; }
    // Set as ProgramFiles.
    fs::path program_files() const { return place_ / "programs"; }
    // The only folder on the search path.
    fs::path search_path() const { return place_ / "path"; }
    fs::path local_app_data() const { return folders_.local(); }
    fs::path place(std::string_view name) const { return place_ / name; }

    // The machine registry value Path of SOFTWARE\Ordovan\OMBREL\Cli.
    void register_machine_path(std::string_view value) const;

    // Makes the demo tool the pinned path through ORDOVAN_OMBREL_PATH.
    void use_demo_tool();
    // The same for a shell script with this body, a tool that misbehaves (POSIX only).
    void use_script_tool(std::string_view body);

    // The names of the work folders left in the temporary folder.
    std::vector<std::string> work_folders() const;

    // Dispatches the command and waits for its answer.
    Answer call(std::string_view name, const Json& arguments = Json::object());
    // Dispatches the command; the answer comes later.
    PendingAnswer start(std::string_view name, const Json& arguments = Json::object());

    editions::EditionManifest edition = editions::default_edition();
    std::string backend_host = "127.0.0.1";
    int backend_port = 8001;

private:
    ::ordovan::testing::IsolatedUserFolders folders_;
    ::ordovan::testing::TempDir place_;
    ::ordovan::testing::RecordingShell shell_;
    // Declared last: destroyed first, so every task has ended before the environment returns.
    std::optional<commands::AppState> state_;
};

// Writes an empty regular file, creating its folders; discovery needs no more.
void make_file(const fs::path& path);

// The demo tool, built beside the tests.
fs::path demo_tool();

}  // namespace ordovan::ombrel::testing
