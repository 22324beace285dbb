// An exclusive lock on a file, held by one process at a time and released by the system when
// the holder ends, however it ends.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ordovan::platform {

class FileLock {
public:
    // Creates the file when missing and takes the lock without waiting; nothing when another
    // process holds it. Child processes never inherit the lock.
    static std::expected<std::optional<FileLock>, std::string> try_lock(
        const std::filesystem::path& file);

    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;
    ~FileLock();

    // Lets another process take the lock now; safe from any thread, and more than once.
    void release();

private:
    struct Handle;
    explicit FileLock(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

}  // namespace ordovan::platform
