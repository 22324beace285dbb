#ifdef _WIN32
// Console control events on Windows: SetConsoleCtrlHandler. The handler runs on a thread the
// system creates for it.
#include "platform/termination_requests.h"

#include <windows.h>

#include <utility>

namespace ordovan::platform {

namespace {

std::function<void()>& requested_handler() {
    static std::function<void()> handler;
    return handler;
}

BOOL WINAPI on_console_control(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            requested_handler()();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            requested_handler()();
            // The process ends from the UI thread once the quit has run; the system's own
            // time limit still applies.
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void route_console_control_events(std::function<void()> requested) {
    requested_handler() = std::move(requested);
    SetConsoleCtrlHandler(on_console_control, TRUE);
}

}  // namespace ordovan::platform
#endif
