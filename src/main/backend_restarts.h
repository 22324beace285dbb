// After the hand-over the backend thread stays to keep the backend up: when the backend ends by
// itself, the pages hear of it and it is started again the way start-up started it, with a
// back-off and at most three times in five minutes; after that the main window says it stopped
// and offers to start it again.
#pragma once

#include "main/backend_launcher.h"

namespace ordovan::main {

// Returns once the shell stops the backend itself (inputs.supervision stands down).
void keep_backend_up(const LauncherSettings& settings, const BackendThreadInputs& inputs);

// The whole backend thread: the start-up, then, once the main window has the interface, the
// watch.
void backend_thread(const LauncherSettings& settings, BackendThreadInputs inputs);

}  // namespace ordovan::main
