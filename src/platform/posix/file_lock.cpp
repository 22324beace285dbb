// File locks on POSIX: flock on a descriptor opened close-on-exec.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace ordovan::platform {

struct FileLock::Handle {
    std::atomic<int> fd;
};

std::expected<std::optional<FileLock>, std::string> FileLock::try_lock(
    const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(
            fmt::format("{}: {}", file.string(), std::generic_category().message(errno)));
    }
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return std::nullopt;
        return std::unexpected(
            fmt::format("{}: {}", file.string(), std::generic_category().message(error)));
    }
    return FileLock(std::make_unique<Handle>(fd));
}

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::move(other.handle_);
    }
    return *this;
}
FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    if (!handle_) return;
    // Closing the only descriptor of the open file drops the lock.
    if (const int fd = handle_->fd.exchange(-1); fd >= 0) ::close(fd);
}

}  // namespace ordovan::platform
