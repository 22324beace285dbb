#include "platform/scratch_folder.h"

#include <system_error>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>

#include <cerrno>
#endif

#include "platform/links.h"
#include "platform/paths.h"
#include "platform/random.h"

namespace ordovan::platform {

namespace {

namespace fs = std::filesystem;

// Made only when nothing is at the path: true when made, false when the name was taken.
std::expected<bool, std::error_code> make_own_folder(const fs::path& path) {
#ifdef _WIN32
    std::error_code error;
    if (fs::create_directory(path, error)) return true;
    if (error) return std::unexpected(error);
    return false;
#else
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    if (errno == EEXIST) return false;
    return std::unexpected(std::error_code(errno, std::generic_category()));
#endif
}

}  // namespace

std::expected<ScratchFolder, std::string> ScratchFolder::create() {
    const fs::path folder = temp_dir();
    // Without one, temp_dir answers the working folder, which is no private place.
    if (!folder.is_absolute()) return std::unexpected(std::string("no usable temporary folder"));
    // A name already taken is someone else's: another is drawn.
    constexpr int tries = 8;
    for (int attempt = 0; attempt < tries; ++attempt) {
        auto name = random_text(24);
        if (!name) return std::unexpected(name.error());
        const fs::path path = folder / ("ordovan-" + *name);
        auto made = make_own_folder(path);
        if (!made) return std::unexpected(made.error().message());
        if (*made) return ScratchFolder(path);
    }
    return std::unexpected(std::string("every name tried was taken"));
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

ScratchFolder& ScratchFolder::operator=(ScratchFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

ScratchFolder::~ScratchFolder() {
    remove();
}

void ScratchFolder::remove() {
    if (!path_.empty()) (void)remove_tree(path_);
}

}  // namespace ordovan::platform
