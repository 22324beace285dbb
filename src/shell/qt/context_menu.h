// The context menu of a window's page, with the entries of src/shell/context_menu_entries.h
// and the engine's own labels for them.
#pragma once

#include <functional>

namespace ordovan::shell::qt {

class ShellWindow;

// `inspect` runs for "Inspect", which the menu offers only when it is given.
void attach_context_menu(ShellWindow& window, std::function<void()> inspect);

}  // namespace ordovan::shell::qt
