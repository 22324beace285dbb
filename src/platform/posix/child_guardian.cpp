// A small process forked from the shell: it keeps the ids of the groups the shell hands it,
// follows the process tree of each group's leader, and when the shell's end of their socket
// closes (the shell has ended, a crash or SIGKILL included), ends every group and every
// descendant it has seen, and exits.
//
// A fork rather than a program of its own: it needs no executable file that could have been
// replaced or removed since the shell started, and no start-up mode in every program that starts
// children (the shell and the test programs); the price is that it may only make system calls.
#include "platform/posix/child_guardian.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/posix/descendants.h"

namespace ordovan::platform::posix {

namespace {

// The guardian's descriptor of its end after the fork; everything above it is closed.
constexpr int guardian_end = 3;

// How often the trees are read. A descendant that is started and loses its parent within one
// period is never seen; one that keeps its group still ends with the group.
constexpr long scan_period_ms = 200;

// Static storage: the guardian must not allocate (see Descendants).
constinit Descendants followed;

long monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

// Ends the groups and every descendant seen. Stopped first, so that none starts another process
// meanwhile; the trees are read again until that finds nobody new.
void end_everyone(const pid_t* groups, std::size_t count) {
    auto signal_everyone = [&](int signal) {
        for (std::size_t i = 0; i < count; ++i)
            ::kill(-groups[i], signal);
        followed.signal_all(signal);
    };
    for (int round = 0; round < 8; ++round) {
        signal_everyone(SIGSTOP);
        if (!followed.scan()) break;
    }
    signal_everyone(SIGKILL);
}

// Runs in the forked guardian: system calls only, no allocation (the process it is a copy of
// has other threads, whose locks are lost in the copy).
[[noreturn]] void guard(int end) {
    if (end != guardian_end && (::dup2(end, guardian_end) < 0)) ::_exit(1);
    ::close_range(guardian_end + 1, ~0U, 0);
    // Its own group, and deaf to the terminal's and the group's signals: it must outlive the
    // shell to do its work, and it ends by itself once the shell has gone.
    ::setpgid(0, 0);
    for (const int ignored : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE})
        ::signal(ignored, SIG_IGN);

    std::array<pid_t, 4096> groups{};
    std::size_t count = 0;
    long next_scan = monotonic_ms() + scan_period_ms;
    while (true) {
        const long now = monotonic_ms();
        if (now >= next_scan) {
            followed.scan();
            next_scan = now + scan_period_ms;
            continue;
        }
        pollfd shell{guardian_end, POLLIN, 0};
        const int ready = ::poll(&shell, 1, static_cast<int>(next_scan - now));
        if (ready <= 0) continue;
        pid_t message = 0;
        const ssize_t got = ::recv(guardian_end, &message, sizeof message, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got != sizeof message) break;
        if (message > 0 && count < groups.size()) {
            groups[count++] = message;
            followed.follow(message);
        } else if (message < 0) {
            for (std::size_t i = 0; i < count; ++i) {
                if (groups[i] == -message) {
                    groups[i] = groups[--count];
                    break;
                }
            }
        }
    }
    end_everyone(groups.data(), count);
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

void start_guardian() {
    (void)shell_end();
}

void guard_group(pid_t group) {
    tell(group);
}

void release_group(pid_t group) {
    tell(-group);
}

}  // namespace ordovan::platform::posix
