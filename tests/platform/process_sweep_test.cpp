#include "platform/process_sweep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using ordovan::testing::TempDir;

#ifdef _WIN32
constexpr std::string_view python = "python.exe";
#else
constexpr std::string_view python = "python";
#endif

// A copy of the test child named as the interpreter, in `folder` and working there. The sweep
// takes in a folder of the test's own only, so these are the only processes it can end.
Process start_python(const fs::path& folder, std::vector<std::string> words) {
    const fs::path program = folder / python;
    if (!fs::exists(program)) fs::copy_file(PROCESS_TEST_CHILD, program);
    std::vector<std::string> arguments{"sleep-ms", "60000"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    auto started = Process::start({.program = program,
                                   .arguments = arguments,
                                   .working_dir = folder,
                                   .output = OutputMode::discard});
    EXPECT_TRUE(started.has_value()) << started.error();
    return std::move(*started);
}

bool ended(Process& process) {
    for (int i = 0; i < 500; ++i) {
        if (auto status = process.try_wait(); status && status->has_value()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A server of the application folder goes; a stranger's server and another python program of
// the folder stay. On Windows the folder is the program's, elsewhere the working folder.
TEST(ProcessSweep, EndsThePythonServersOfTheApplicationFolderOnly) {
    TempDir app;
    TempDir elsewhere;
    Process ours = start_python(app.path(), {"-m", "uvicorn", "main:app"});
    Process strangers = start_python(elsewhere.path(), {"-m", "uvicorn", "main:app"});
    Process not_a_server = start_python(app.path(), {"-m", "http.server"});

    EXPECT_TRUE(swept_as_backend(ours.id(), {}, app.path()));
    EXPECT_FALSE(swept_as_backend(strangers.id(), {}, app.path()));
    EXPECT_FALSE(swept_as_backend(not_a_server.id(), {}, app.path()));

    end_backend_python_servers(app.path());
    EXPECT_TRUE(ended(ours));
    for (Process* survivor : {&strangers, &not_a_server}) {
        EXPECT_TRUE(process_running(survivor->id()));
        (void)survivor->kill();
        (void)survivor->wait();
    }
}

}  // namespace
}  // namespace ordovan::platform
