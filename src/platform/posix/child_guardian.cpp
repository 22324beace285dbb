// A small process forked from the shell: it keeps the ids of the groups the shell hands it and,
// when the shell's end of their socket closes (the shell has ended, a crash or SIGKILL
// included), ends every one of them and exits.
#include "platform/posix/child_guardian.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace ordovan::platform::posix {

namespace {

// The guardian's descriptor of its end after the fork; everything above it is closed.
constexpr int guardian_end = 3;

// Runs in the forked guardian: system calls only, no allocation (the process it is a copy of
// has other threads, whose locks are lost in the copy).
[[noreturn]] void guard(int end) {
    if (end != guardian_end && (::dup2(end, guardian_end) < 0)) ::_exit(1);
    ::close_range(guardian_end + 1, ~0U, 0);
    // Its own group, and deaf to the terminal's and the group's signals: it must outlive the
    // shell to do its work, and it ends by itself once the shell has gone.
    ::setpgid(0, 0);
    for (const int ignored : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE}) ::signal(ignored, SIG_IGN);

    std::array<pid_t, 4096> groups{};
    std::size_t count = 0;
    while (true) {
        pid_t message = 0;
        const ssize_t got = ::recv(guardian_end, &message, sizeof message, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got != sizeof message) break;
        if (message > 0 && count < groups.size()) {
            groups[count++] = message;
        } else if (message < 0) {
            for (std::size_t i = 0; i < count; ++i) {
                if (groups[i] == -message) {
                    groups[i] = groups[--count];
                    break;
                }
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) ::kill(-groups[i], SIGKILL);
    ::_exit(0);
}

// The shell's end of the guardian's socket, or -1 when no guardian could be started.
int shell_end() {
    static const int end = [] {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
        const pid_t guardian = ::_Fork();
        if (guardian == 0) {
            ::close(ends[0]);
            guard(ends[1]);
        }
        ::close(ends[1]);
        if (guardian < 0) {
            ::close(ends[0]);
            return -1;
        }
        return ends[0];
    }();
    return end;
}

void tell(pid_t message) {
    const int end = shell_end();
    if (end < 0) return;
    while (::send(end, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

}  // namespace

void start_guardian() { (void)shell_end(); }

void guard_group(pid_t group) { tell(group); }

void release_group(pid_t group) { tell(-group); }

}  // namespace ordovan::platform::posix
