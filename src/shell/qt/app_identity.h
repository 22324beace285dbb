// The application as the desktop knows it: name, organisation, version, desktop entry, window
// class and icon.
#pragma once

#include "shell/handlers.h"

namespace ordovan::shell::qt {

// Applies the definition's identity to the running application; call it before the first
// window exists, since the window system reads the class when a window is created.
void apply_app_identity(const AppDefinition& definition);

}  // namespace ordovan::shell::qt
