#ifdef _WIN32
// Console control events on Windows: SetConsoleCtrlHandler. The handler runs on a thread the
// system creates for it; what it does with each event is console_answer's.
#include "platform/termination_requests.h"

#include <windows.h>

#include <optional>
#include <utility>

#include "platform/console_control.h"

namespace ordovan::platform {

namespace {

std::function<void()>& requested_handler() {
    static std::function<void()> handler;
    return handler;
}

std::optional<ConsoleEvent> console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return ConsoleEvent::ctrl_c;
        case CTRL_BREAK_EVENT:
            return ConsoleEvent::ctrl_break;
        case CTRL_CLOSE_EVENT:
            return ConsoleEvent::close;
        case CTRL_LOGOFF_EVENT:
            return ConsoleEvent::log_off;
        case CTRL_SHUTDOWN_EVENT:
            return ConsoleEvent::shut_down;
        default:
            return std::nullopt;
    }
}

BOOL WINAPI on_console_control(DWORD event) {
    const auto known = console_event(event);
    if (!known) return FALSE;
    switch (console_answer(*known)) {
        case ConsoleAnswer::ignore:
            return TRUE;
        case ConsoleAnswer::quit_and_hold:
            requested_handler()();
            // The process ends from the UI thread once the quit has run; the system's own time
            // limit still applies.
            Sleep(INFINITE);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

void route_console_control_events(std::function<void()> requested) {
    requested_handler() = std::move(requested);
    SetConsoleCtrlHandler(on_console_control, TRUE);
}

}  // namespace ordovan::platform
#endif
