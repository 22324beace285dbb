#include "platform/user_namespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "platform/posix/unique_fd.h"

namespace ordovan::platform {

namespace {

bool write_whole(const char* file, std::string_view text) {
    const posix::UniqueFd fd(::open(file, O_WRONLY | O_CLOEXEC));
    return fd && ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// In the child, which may only make system calls (the parent may run threads): 0, or the
// system's error number.
int try_user_namespace(std::string_view uid_map, std::string_view gid_map) {
    if (::unshare(CLONE_NEWUSER) != 0) return errno;
    if (!write_whole("/proc/self/setgroups", "deny") ||
        !write_whole("/proc/self/uid_map", uid_map) ||
        !write_whole("/proc/self/gid_map", gid_map)) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

std::string error_text(int error) {
    return std::generic_category().message(error);
}

}  // namespace

std::expected<void, std::string> user_namespaces_available() {
    const std::string uid_map = fmt::format("{0} {0} 1", ::geteuid());
    const std::string gid_map = fmt::format("{0} {0} 1", ::getegid());
    const pid_t child = ::fork();
    if (child < 0) return std::unexpected("fork: " + error_text(errno));
    if (child == 0) ::_exit(try_user_namespace(uid_map, gid_map));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected("waitpid: " + error_text(errno));
    }
    if (!WIFEXITED(status)) {
        return std::unexpected(fmt::format("the trial ended by signal {}", WTERMSIG(status)));
    }
    if (WEXITSTATUS(status) != 0) return std::unexpected(error_text(WEXITSTATUS(status)));
    return {};
}

}  // namespace ordovan::platform
