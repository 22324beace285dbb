#ifdef _WIN32
// File locks on Windows: LockFileEx on a handle that shares the file with everyone, so that a
// backup, a synchroniser or a virus scanner that opens the file is never taken for another
// holder. The handle is not inheritable, and the system releases the lock when the process
// ends.
#include "platform/file_lock.h"

#include <windows.h>

#include <mutex>

#include <fmt/format.h>

#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace ordovan::platform {

namespace {

std::unexpected<std::string> failure(const std::filesystem::path& file, std::string_view call,
                                     DWORD error = GetLastError()) {
    return std::unexpected(fmt::format("{}: {}: {}", win32::to_utf8(file.native()), call,
                                       win32::system_error(error).message()));
}

// The first byte stands for the whole file; nobody reads or writes the file itself.
bool lock_first_byte(HANDLE file) {
    OVERLAPPED at_start{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &at_start) != 0;
}

}  // namespace

struct FileLock::Handle {
    std::mutex lock;
    win32::UniqueHandle file;
};

std::expected<std::optional<FileLock>, std::string> FileLock::try_lock(
    const std::filesystem::path& file) {
    // Read access is what a lock needs, and what nearly every program that opens the file lets
    // others have; one that lets nobody in holds the file for a moment only.
    win32::UniqueHandle opened;
    for (int attempt = 1;; ++attempt) {
        opened = win32::UniqueHandle(CreateFileW(
            file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (opened) break;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION || attempt == 10) {
            return failure(file, "CreateFileW", error);
        }
        Sleep(100);
    }
    if (!lock_first_byte(opened.get())) {
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION) return std::nullopt;
        return failure(file, "LockFileEx", error);
    }
    auto held = std::make_unique<Handle>();
    held->file = std::move(opened);
    return FileLock(std::move(held));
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
    std::scoped_lock guard(handle_->lock);
    // Closing the handle releases its lock.
    handle_->file.reset();
}

}  // namespace ordovan::platform
#endif
