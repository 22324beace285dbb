// Assistive technologies see the shell's windows, not the engine's drawing helpers: each web
// view draws its page through a window of its own that is never shown, which they would
// otherwise list among the application's windows.
#pragma once

namespace ordovan::shell::qt {

// Once, before the first window exists.
void hide_drawing_windows_from_assistive_technologies();

}  // namespace ordovan::shell::qt
