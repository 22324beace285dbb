// The main page learns where a panel window stood when the user closes it, so that it can put
// the panels back and reopen them there later.
#pragma once

#include <string_view>

#include "shell/shell.h"

namespace ordovan::windows {

inline constexpr std::string_view panel_closed_event = "fenetre-panneau-fermee";

// For a close request of a panel window: sends {label, geometrie} to the main window's page,
// geometrie null when it cannot be read. Other windows are left alone; a missing main window
// or a refused delivery changes nothing.
void announce_panel_closing(shell::Shell& shell, shell::Window& window);

}  // namespace ordovan::windows
