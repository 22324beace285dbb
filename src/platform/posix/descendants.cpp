// Reads the process tree from /proc: each thread's "children" file names the processes it
// started, and "stat" gives a process's parent and start time. A process's /proc folder, once
// open, stays that process's: when it ends, reads through it fail instead of reaching another
// process that got the same id.
#include "platform/posix/descendants.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/unique_fd.h"

namespace ordovan::platform::posix {

namespace {

// The decimal digits of `number` written to end just before `end`; where they start.
char* digits_before(char* end, unsigned long long number) {
    do {
        *--end = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    return end;
}

UniqueFd open_process(pid_t id) {
    char path[32] = "/proc/";
    char digits[24];
    char* const digits_end = digits + sizeof digits;
    char* from = digits_before(digits_end, static_cast<unsigned long long>(id));
    char* to = path + 6;
    while (from != digits_end)
        *to++ = *from++;
    *to = '\0';
    return UniqueFd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

ssize_t read_some(int fd, char* buffer, std::size_t size) {
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

struct Status {
    pid_t parent;
    unsigned long long start;
};

// Parent and start time from the "stat" file of the process open as `folder`: "pid (name) state
// ppid ..." with the start time the 22nd field; the name may hold spaces and parentheses, the
// fields follow its last ')'.
bool read_status(int folder, Status& status) {
    const UniqueFd file(::openat(folder, "stat", O_RDONLY | O_CLOEXEC));
    if (!file) return false;
    char text[1024];
    std::size_t size = 0;
    for (ssize_t got; size < sizeof text &&
                      (got = read_some(file.get(), text + size, sizeof text - size)) > 0;) {
        size += static_cast<std::size_t>(got);
    }
    std::size_t at = size;
    while (at > 0 && text[at - 1] != ')')
        --at;
    if (at == 0) return false;
    // Field 3 (the state) starts after ") "; each further space starts the next field.
    int field = 2;
    unsigned long long value = 0;
    for (; at < size; ++at) {
        if (text[at] == ' ') {
            if (field == 4) status.parent = static_cast<pid_t>(value);
            if (field == 22) {
                status.start = value;
                return true;
            }
            ++field;
            value = 0;
        } else if (text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + static_cast<unsigned long long>(text[at] - '0');
        }
    }
    return false;
}

// Whether the process open as `folder` is still the one that started at `start`.
bool still_the_one(int folder, unsigned long long start) {
    Status status{};
    return read_status(folder, status) && status.start == start;
}

// Calls `each` with every id the "children" file of one thread names.
template <typename Each>
void for_each_child(int thread_children, Each&& each) {
    char buffer[4096];
    unsigned long long id = 0;
    bool in_number = false;
    for (ssize_t got; (got = read_some(thread_children, buffer, sizeof buffer)) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                id = id * 10 + static_cast<unsigned long long>(buffer[i] - '0');
                in_number = true;
            } else if (in_number) {
                each(static_cast<pid_t>(id));
                id = 0;
                in_number = false;
            }
        }
    }
    if (in_number) each(static_cast<pid_t>(id));
}

}  // namespace

void Descendants::follow(pid_t root) {
    const UniqueFd folder = open_process(root);
    Status status{};
    if (folder && read_status(folder.get(), status) && !knows(root)) add(root, status.start);
}

bool Descendants::scan() {
    bool found = false;
    // Children found on the way are added at the end and scanned in the same pass.
    for (std::size_t i = 0; i < count_;) {
        const UniqueFd folder = open_process(seen_[i].id);
        if (!folder || !still_the_one(folder.get(), seen_[i].start)) {
            seen_[i] = seen_[--count_];
            continue;
        }
        if (take_children(folder.get(), seen_[i].id)) found = true;
        ++i;
    }
    return found;
}

void Descendants::signal_all(int signal) const {
    for (std::size_t i = 0; i < count_; ++i) {
        const UniqueFd folder = open_process(seen_[i].id);
        // The open folder names that very process: the signal cannot reach one that took its id
        // after the check.
        if (folder && still_the_one(folder.get(), seen_[i].start)) {
            // The system call itself: glibc 2.36 declares its wrapper without C linkage.
            ::syscall(SYS_pidfd_send_signal, folder.get(), signal, nullptr, 0U);
        }
    }
}

bool Descendants::knows(pid_t id) const {
    for (std::size_t i = 0; i < count_; ++i) {
        if (seen_[i].id == id) return true;
    }
    return false;
}

bool Descendants::add(pid_t id, unsigned long long start) {
    if (count_ == seen_.size()) return false;
    seen_[count_++] = {id, start};
    return true;
}

bool Descendants::take_children(int folder, pid_t parent) {
    const UniqueFd tasks(::openat(folder, "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!tasks) return false;
    bool found = false;
    alignas(dirent64) char entries[4096];
    for (ssize_t got; (got = ::getdents64(tasks.get(), entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            // Thread ids are short: "<tid>/children" fits.
            char path[64];
            std::size_t length = 0;
            for (const char* c = entry->d_name; *c != '\0' && length < 32; ++c)
                path[length++] = *c;
            for (const char* c = "/children"; *c != '\0'; ++c)
                path[length++] = *c;
            path[length] = '\0';
            const UniqueFd children(::openat(tasks.get(), path, O_RDONLY | O_CLOEXEC));
            if (!children) continue;
            for_each_child(children.get(), [&](pid_t child) {
                if (knows(child)) return;
                // Still the child of this parent, so the id read from the list was not taken
                // by a stranger meanwhile.
                const UniqueFd child_folder = open_process(child);
                Status status{};
                if (child_folder && read_status(child_folder.get(), status) &&
                    status.parent == parent && add(child, status.start)) {
                    found = true;
                }
            });
        }
    }
    return found;
}

}  // namespace ordovan::platform::posix
