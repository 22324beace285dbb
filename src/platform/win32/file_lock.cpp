#ifdef _WIN32
// File locks on Windows: the file opened with no sharing at all. The handle is not
// inheritable, and the system closes it when the process ends.
#include "platform/file_lock.h"

#include <windows.h>

#include <mutex>

#include <fmt/format.h>

#include "platform/win32/wide_text.h"

namespace ordovan::platform {

struct FileLock::Handle {
    std::mutex lock;
    HANDLE file = INVALID_HANDLE_VALUE;
};

std::expected<std::optional<FileLock>, std::string> FileLock::try_lock(
    const std::filesystem::path& file) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) return std::nullopt;
        return std::unexpected(fmt::format("{}: CreateFileW failed ({})",
                                           win32::to_utf8(file.native()), error));
    }
    auto held = std::make_unique<Handle>();
    held->file = handle;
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
FileLock::~FileLock() { release(); }

void FileLock::release() {
    if (!handle_) return;
    std::scoped_lock guard(handle_->lock);
    if (handle_->file != INVALID_HANDLE_VALUE) CloseHandle(handle_->file);
    handle_->file = INVALID_HANDLE_VALUE;
}

}  // namespace ordovan::platform
#endif
