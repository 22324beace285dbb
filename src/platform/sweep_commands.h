// The command lines of the Windows sweep, as data: the system tools run them where they exist.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ordovan::platform {

struct ToolCommand {
    std::string program;
    std::vector<std::string> arguments;

    bool operator==(const ToolCommand&) const = default;
};

// Ends the current user's processes whose executable has this file name.
ToolCommand taskkill_by_name(std::string_view executable_name);

// Ends the backend's python servers ("uvicorn … main:app"), one command per interpreter name.
std::vector<ToolCommand> wmic_python_server_deletes();

}  // namespace ordovan::platform
