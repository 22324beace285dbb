#include "gui/crash_trace.h"

#include <execinfo.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <string_view>

namespace ordovan::testing {

namespace {

void write_error(std::string_view text) {
    (void)!::write(STDERR_FILENO, text.data(), text.size());
}

std::string_view signal_name(int signal_number) {
    switch (signal_number) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        default:
            return "SIGFPE";
    }
}

// Only async-signal-safe calls: the process is in an unknown state.
void on_crash(int signal_number) {
    write_error("\n*** ");
    write_error(signal_name(signal_number));
    write_error(", the stack of the thread it happened on:\n");
    std::array<void*, 64> frames{};
    const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    ::backtrace_symbols_fd(frames.data(), count, STDERR_FILENO);
    // The handler was reset on entry: the signal, sent again, ends the process once the handler
    // returns, as it would have (with a core file where they are kept).
    ::raise(signal_number);
}

}  // namespace

void print_stack_on_crash() {
    // The first backtrace loads the unwinder, which the handler must not have to do.
    std::array<void*, 1> warm_up{};
    (void)::backtrace(warm_up.data(), static_cast<int>(warm_up.size()));
    struct sigaction action {};
    action.sa_handler = on_crash;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        ::sigaction(signal_number, &action, nullptr);
}

}  // namespace ordovan::testing
