// The shell's own keys in a window, from the table of src/shell/page_shortcuts.h.
#pragma once

#include <QShortcut>

#include <functional>
#include <vector>

#include "shell/page_shortcuts.h"

class QWidget;

namespace ordovan::shell::qt {

// Shortcuts of `window` for every key combination of `key`, active while the window is the
// active one, each running `action`; they go with the window.
std::vector<QShortcut*> bind_keys(QWidget& window, PageKey key,
                                  const std::function<void()>& action);

}  // namespace ordovan::shell::qt
