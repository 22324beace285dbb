// Ends leftover backend processes that no handle of this shell points to any more.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace ordovan::platform {

// Ends every process of the current user whose executable has this file name (on Windows, of
// the current user's own session). This process is never one of them.
void end_user_processes_named(std::string_view executable_name);

// Ends the python servers of the backend ("uvicorn … main:app") that belong to
// `application_folder`, so that a stranger's server is never touched: elsewhere than on Windows
// those of the current user whose working folder lies inside it; on Windows, where another
// process's working folder cannot be read, those of the user's session whose program or command
// line lies inside it.
void end_backend_python_servers(const std::filesystem::path& application_folder);

// Whether the two sweeps above would end this process: one of the user's processes with one of
// these executable names, or one of the backend's python servers.
bool swept_as_backend(ProcessId id, std::span<const std::string> executable_names,
                      const std::filesystem::path& application_folder);

}  // namespace ordovan::platform
