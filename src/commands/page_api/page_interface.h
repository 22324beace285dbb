// The page interface's groups beside `invoke` (app, fs, window, dialog, opener, event) as rows of
// the command dispatch, each named by the method the page script calls through the channel
// ("fs.readTextFile", "window.minimize").
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commands/command_registry.h"

namespace ordovan::commands::page_api {

std::span<const CommandRow> page_interface_table();

// The answer for a failure the shell did not foresee: "fs.readFile failed: REASON".
std::string unforeseen_failure(std::string_view method, std::string_view reason);

}  // namespace ordovan::commands::page_api
