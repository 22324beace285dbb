// The page commands that keep the page and the native menu in step: which modules the edition
// enables, and the check marks of the panel items.
#pragma once

#include <expected>
#include <string>

#include "commands/command_registry.h"
#include "platform/json.h"

namespace ordovan::menu {

// `modules`: names. Answers {"modules": {name: enabled, ...}}, by the menu bar's module test.
std::expected<platform::Json, std::string> menu_conditions(const commands::CommandRequest& request);

// `ouverts`: the ids of the open panels. Retitles the panel items of the calling window's menu
// bar in the stored language, a check mark before the open ones; answers null.
std::expected<platform::Json, std::string> sync_panel_checks(
    const commands::CommandRequest& request);

}  // namespace ordovan::menu
