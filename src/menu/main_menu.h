// The application's menu bar, built once at start-up for the configured language.
#pragma once

#include <functional>
#include <string_view>

#include "shell/menu.h"

namespace ordovan::menu {

// Answers whether a module is enabled.
using ModuleTest = std::function<bool(std::string_view module)>;

// Every submenu labelled for the language; a gated submenu is kept only when its module test
// passes. The tests are made in bar order, one call each.
shell::MenuBar build_main_menu(std::string_view language, const ModuleTest& module_enabled);

// The same with this run's edition and add-ons deciding.
shell::MenuBar build_main_menu(std::string_view language);

}  // namespace ordovan::menu
