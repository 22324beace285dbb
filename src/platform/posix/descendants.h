// The descendants of the shell's linked children, followed through /proc for the guardian: who
// they are (id and start time, so that an id used again is never taken for them) and every one
// of them still alive, also after it has left its group or lost its parent.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>

namespace ordovan::platform::posix {

// Fixed storage and system calls only: it runs in a process forked from one with many threads,
// where allocating could wait forever on a lock another thread held at the fork.
class Descendants {
public:
    // From now on the process and its descendants are followed.
    void follow(pid_t root);

    // Forgets those that have ended and takes in the children of those that live; answers
    // whether it found anyone new.
    bool scan();

    // Sends the signal to each process still followed that is still the one that was seen.
    void signal_all(int signal) const;

private:
    struct Seen {
        pid_t id;
        unsigned long long start;  // clock ticks after boot
    };

    bool knows(pid_t id) const;
    bool add(pid_t id, unsigned long long start);
    // The children of the process open as `folder` (its /proc folder); whether one was new.
    bool take_children(int folder, pid_t parent);

    std::array<Seen, 16384> seen_{};
    std::size_t count_ = 0;
};

}  // namespace ordovan::platform::posix
