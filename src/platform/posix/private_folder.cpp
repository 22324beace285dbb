// Owner-only folders on POSIX: mode 0700, checked on the opened folder.
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "platform/paths.h"

namespace ordovan::platform {

namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> failure(const fs::path& folder, int error) {
    return std::unexpected(
        fmt::format("{}: {}", path_to_utf8(folder), std::generic_category().message(error)));
}

std::unexpected<std::string> foreign(const fs::path& folder, uid_t owner) {
    return std::unexpected(
        fmt::format("{}: belongs to another user (uid {}), not used", path_to_utf8(folder), owner));
}

// The missing folders of the path, created owner-only; existing ones are left alone.
std::expected<void, std::string> create_missing(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return {};
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        if (auto parent = create_missing(folder.parent_path()); !parent) return parent;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failure(folder, errno);
    return {};
}

// The folder, created or as found, made the user's alone; refused when it is another's.
std::expected<void, std::string> make_own(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failure(folder, errno);
    struct stat entry {};
    if (::lstat(folder.c_str(), &entry) != 0) return failure(folder, errno);
    // A link the user made leads to the user's folder; one planted by another does not.
    const bool link = S_ISLNK(entry.st_mode);
    if (link && entry.st_uid != ::geteuid()) return foreign(folder, entry.st_uid);
    // Checked and changed through the opened folder, so that nothing swapped in meanwhile is.
    const int fd =
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW));
    if (fd < 0) return failure(folder, errno);
    struct stat opened {};
    int error = ::fstat(fd, &opened) == 0 ? 0 : errno;
    if (error == 0 && opened.st_uid != ::geteuid()) {
        ::close(fd);
        return foreign(folder, opened.st_uid);
    }
    if (error == 0 && (opened.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0) error = errno;
    ::close(fd);
    if (error != 0) return failure(folder, error);
    return {};
}

}  // namespace

std::expected<fs::path, std::string> prepare_private_folder(const fs::path& base,
                                                            const fs::path& inside) {
    if (auto created = create_missing(base); !created) return std::unexpected(created.error());
    fs::path folder = base;
    for (const fs::path& part : inside) {
        folder /= part;
        if (auto own = make_own(folder); !own) return std::unexpected(own.error());
    }
    return folder;
}

}  // namespace ordovan::platform
