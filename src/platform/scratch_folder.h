// A folder of the process's own under the temporary folder, for files that only pass through
// (the bytes a page hands over on their way to their target). It goes with what it holds when
// the object goes.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace ordovan::platform {

class ScratchFolder {
public:
    // A new folder of an unguessable name, the user's alone (POSIX 0700; on Windows the
    // temporary folder's rights), or why there is none.
    static std::expected<ScratchFolder, std::string> create();

    ScratchFolder(ScratchFolder&& other) noexcept;
    ScratchFolder& operator=(ScratchFolder&& other) noexcept;
    ~ScratchFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
    void remove();

    std::filesystem::path path_;
};

}  // namespace ordovan::platform
