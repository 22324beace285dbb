// The rows of each group of the page interface, which the page interface's table joins.
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "commands/command_registry.h"

namespace ordovan::commands::page_api {

// The open window of that label, or "window not found: LABEL".
std::expected<std::shared_ptr<shell::Window>, std::string> window_named(
    const CommandRequest& request, std::string_view label);

std::span<const CommandRow> app_rows();
std::span<const CommandRow> file_rows();
std::span<const CommandRow> window_rows();
std::span<const CommandRow> opener_rows();
std::span<const CommandRow> dialog_rows();
std::span<const CommandRow> event_rows();

}  // namespace ordovan::commands::page_api
