// The page interface's dialogs as Qt shows them: modal to their window, opened without a nested
// event loop.
#pragma once

#include <functional>

#include "shell/dialogs.h"

class QWidget;

namespace ordovan::shell::qt {

// Returns at once; `done` runs once the user has closed the dialog.
void show_dialog(QWidget& parent, const DialogRequest& request,
                 std::function<void(DialogAnswer)> done);

}  // namespace ordovan::shell::qt
