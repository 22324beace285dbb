#ifdef _WIN32
#include "platform/process_sweep.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/sweep_commands.h"
#include "platform/win32/wide_text.h"

namespace ordovan::platform {

namespace {

// Runs a system tool without a window, output captured and dropped, to its end. A tool that
// is missing or refuses the command changes nothing.
void run_quietly(ToolCommand command) {
    auto tool = Process::start({.program = std::move(command.program),
                                .arguments = std::move(command.arguments),
                                .output = OutputMode::capture});
    if (tool) (void)tool->wait_with_output();
}

}  // namespace

void end_user_processes_named(std::string_view executable_name) {
    run_quietly(taskkill_by_name(executable_name));
}

void end_backend_python_servers(const std::filesystem::path& /*application_folder*/) {
    for (ToolCommand& command : wmic_python_server_deletes()) run_quietly(std::move(command));
}

bool swept_as_backend(ProcessId id, std::span<const std::string> executable_names,
                      const std::filesystem::path& /*application_folder*/) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    const std::unique_ptr<void, decltype(&CloseHandle)> closer(snapshot, &CloseHandle);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (static_cast<ProcessId>(entry.th32ProcessID) != id) continue;
        return std::ranges::find(executable_names, win32::to_utf8(entry.szExeFile)) !=
               executable_names.end();
    }
    return false;
}

}  // namespace ordovan::platform
#endif
