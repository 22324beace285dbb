// The Windows sweep as data: the command lines the system tools run where they exist, and the
// same filter over what a snapshot of the processes tells where they do not.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan::platform {

struct ToolCommand {
    // Absolute, from the system's folder: a bare name would be looked up in the current
    // folder first, where anybody may have put a program of that name.
    std::filesystem::path program;
    std::vector<std::string> arguments;

    bool operator==(const ToolCommand&) const = default;
};

// Ends the current user's processes whose executable has this file name. `system_folder` is
// the system's folder of programs (C:\Windows\System32).
ToolCommand taskkill_by_name(const std::filesystem::path& system_folder,
                             std::string_view executable_name);

// Ends the backend's python servers ("uvicorn … main:app") whose program or command line lies
// in the application folder (its Windows text), one command per interpreter name.
std::vector<ToolCommand> wmic_python_server_deletes(const std::filesystem::path& system_folder,
                                                    std::string_view application_folder);

// What the sweep reads of a process, as UTF-8.
struct ProcessDescription {
    std::string name;  // the executable's file name
    std::string executable;
    std::string command_line;
};

// The filter of the commands above, for one process: without regard to case, as WMI compares.
bool is_python_interpreter(std::string_view executable_name);
bool is_backend_python_server(const ProcessDescription& process,
                              std::string_view application_folder);

}  // namespace ordovan::platform
