// The system's requests to end the process: SIGTERM, SIGINT and SIGHUP on POSIX (logout, a
// terminal's Ctrl-C, a service manager); the console's control events on Windows.
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace ordovan::platform {

#ifdef _WIN32
// Calls `requested` from the system's handler thread for the console events that ask for a
// quit (console_control.h: its close; Ctrl+C and Ctrl+Break do not), then waits there:
// returning would let the system end the process at once.
void route_console_control_events(std::function<void()> requested);
#else
// Turns the three signals into a byte on the descriptor answered (a pipe's read end, not
// blocking), which the UI thread watches; the handler does nothing else. Call once.
std::expected<int, std::string> route_termination_signals();
// Empties the descriptor without blocking.
void drain_termination_requests(int descriptor);
#endif

}  // namespace ordovan::platform
