#ifdef _WIN32
#include "platform/process_sweep.h"

#include <string>
#include <vector>

#include "platform/process.h"

namespace ordovan::platform {

namespace {

// Runs a system tool without a window, output captured and dropped, to its end.
void run_quietly(std::string program, std::vector<std::string> arguments) {
    auto tool = Process::start(
        {.program = std::move(program), .arguments = std::move(arguments),
         .output = OutputMode::capture});
    if (tool) (void)tool->wait_with_output();
}

}  // namespace

void end_user_processes_named(std::string_view executable_name) {
    run_quietly("taskkill", {"/F", "/IM", std::string(executable_name)});
}

void end_backend_python_servers(const std::filesystem::path& /*application_folder*/) {
    for (const char* python : {"python.exe", "pythonw.exe"}) {
        run_quietly("wmic", {"process", "where",
                             std::string("commandline like '%uvicorn%main:app%' and name='") +
                                 python + "'",
                             "delete"});
    }
}

}  // namespace ordovan::platform
#endif
