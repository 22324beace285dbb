// Developer tools, when the run offers them: F12 or Ctrl+Shift+I opens a window of the engine's
// tools on the focused window's page, "Inspect" of the context menu on the element clicked.
#pragma once

#include <functional>

namespace ordovan::shell::qt {

class ShellWindow;

// Binds the keys when `enabled` and gives the context menu's "Inspect"; without it, the window
// offers no developer tools at all and the answer is empty.
std::function<void()> attach_developer_tools(ShellWindow& window, bool enabled);

}  // namespace ordovan::shell::qt
