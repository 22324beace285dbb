// Termination signals on POSIX: a self-pipe, written by an async-signal-safe handler.
#include "platform/termination_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace ordovan::platform {

namespace {

int write_end = -1;

extern "C" void on_termination_signal(int signal_number) {
    const int saved = errno;
    const char byte = static_cast<char>(signal_number);
    // A full pipe already holds a request: losing this byte loses nothing.
    [[maybe_unused]] const ssize_t wrote = ::write(write_end, &byte, 1);
    errno = saved;
}

}  // namespace

std::expected<int, std::string> route_termination_signals() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return std::unexpected(std::generic_category().message(errno));
    }
    write_end = ends[1];
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal_number, &action, nullptr) != 0) {
            return std::unexpected(std::generic_category().message(errno));
        }
    }
    return ends[0];
}

void drain_termination_requests(int descriptor) {
    std::array<char, 64> bytes{};
    while (::read(descriptor, bytes.data(), bytes.size()) > 0) {
    }
}

}  // namespace ordovan::platform
