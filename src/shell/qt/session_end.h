// The end of the user's session on Windows: the quit starts, and the session waits for it.
#pragma once

#ifdef _WIN32
#include <functional>
#include <string>

namespace ordovan::shell::qt {

// `quit` (which must only queue the quit on the UI thread) is called once, when the session
// ends (not when Windows asks whether it may: the user can still cancel then); the session then
// waits for the process to end, up to session_end_hold, and the quit's steps fit in that time
// (shell/session_end.h).
// `reason` is what Windows shows for the program while the session waits for it.
void watch_session_end(std::function<void()> quit, const std::string& reason);

}  // namespace ordovan::shell::qt
#endif
