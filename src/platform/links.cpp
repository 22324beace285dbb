#include "platform/links.h"

#ifdef _WIN32
#include <windows.h>

#include <optional>
#include <string_view>

#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#endif

namespace ordovan::platform {

namespace fs = std::filesystem;

bool is_link_reparse_tag(std::uint32_t tag) {
    // The name-surrogate bit (IsReparseTagNameSurrogate); no reparse point has the tag 0.
    return tag == 0 || (tag & 0x20000000) != 0;
}

#ifdef _WIN32
namespace {

using win32::system_error;

bool is_reparse_point(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The reparse tag of what is at the path, itself and not what it leads to; nothing when it
// cannot be read.
std::optional<DWORD> reparse_tag(const fs::path& path) {
    const win32::UniqueHandle handle(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!handle ||
        !GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
        return std::nullopt;
    }
    return tag.ReparseTag;
}

// What the removal needs to know of an entry: its attributes, and its reparse tag when it is a
// reparse point.
struct EntryKind {
    DWORD attributes = 0;
    DWORD reparse_tag = 0;

    bool is_link() const {
        return is_reparse_point(attributes) && is_link_reparse_tag(reparse_tag);
    }
    bool is_folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

// The attributes a file may be given back, of those it has.
DWORD settable(DWORD attributes) {
    constexpr DWORD kept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                           FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_TEMPORARY;
    const DWORD own = attributes & kept;
    return own == 0 ? FILE_ATTRIBUTE_NORMAL : own;
}

// The entries of a folder, "." and ".." among them, as FindFirstFileW gives them.
class FolderEntries {
public:
    explicit FolderEntries(const fs::path& folder)
        : search_(FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &entry_,
                                   FindExSearchNameMatch, nullptr, 0)) {}
    ~FolderEntries() {
        if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
    }
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    bool opened() const { return search_ != INVALID_HANDLE_VALUE; }
    const WIN32_FIND_DATAW& entry() const { return entry_; }
    // False at the end, with ERROR_NO_MORE_FILES as the last error, or on failure.
    bool next() { return FindNextFileW(search_, &entry_) != 0; }

private:
    WIN32_FIND_DATAW entry_{};
    HANDLE search_;
};

std::error_code remove_folder_contents(const fs::path& folder);

bool remove_one(const fs::path& path, const EntryKind& kind) {
    return kind.is_folder() ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
}

// A link is never entered: RemoveDirectoryW takes a junction or a link to a folder itself, and
// leaves what it leads to alone. Other reparse points (a OneDrive folder whose files stay in the
// cloud) are folders like any.
std::error_code remove_entry(const fs::path& path, const EntryKind& kind) {
    if (kind.is_folder() && !kind.is_link()) {
        if (const std::error_code error = remove_folder_contents(path)) return error;
    }
    if (remove_one(path, kind)) return {};
    DWORD error = GetLastError();
    // Windows refuses to remove what is marked read-only (the files of a zip or a git folder, a
    // tool's cache): the mark goes first, and comes back if the removal still fails. A link's
    // mark is left alone, lest it be the mark of what the link leads to.
    const DWORD attributes = kind.attributes;
    if (error == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        !kind.is_link() &&
        SetFileAttributesW(path.c_str(), settable(attributes & ~FILE_ATTRIBUTE_READONLY))) {
        if (remove_one(path, kind)) return {};
        error = GetLastError();
        SetFileAttributesW(path.c_str(), settable(attributes));
    }
    return system_error(error);
}

std::error_code remove_folder_contents(const fs::path& folder) {
    FolderEntries entries(folder);
    if (!entries.opened()) return system_error();
    do {
        const std::wstring_view name = entries.entry().cFileName;
        if (name == L"." || name == L"..") continue;
        // The find data holds the reparse tag of a reparse point.
        const EntryKind kind{entries.entry().dwFileAttributes, entries.entry().dwReserved0};
        if (const std::error_code error = remove_entry(folder / name, kind)) return error;
    } while (entries.next());
    if (GetLastError() != ERROR_NO_MORE_FILES) return system_error();
    return {};
}

}  // namespace
#endif

bool is_link(const fs::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !is_reparse_point(attributes)) return false;
    const auto tag = reparse_tag(path);
    return tag && is_link_reparse_tag(*tag);
#else
    std::error_code ignored;
    return fs::is_symlink(fs::symlink_status(path, ignored));
#endif
}

fs::file_status link_status(const fs::path& path, std::error_code& error) {
#ifdef _WIN32
    if (is_link(path)) {
        error.clear();
        return fs::file_status(fs::file_type::symlink);
    }
    return fs::status(path, error);
#else
    return fs::symlink_status(path, error);
#endif
}

std::error_code remove_tree(const fs::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
        return system_error(error);
    }
    const EntryKind kind{attributes,
                         is_reparse_point(attributes) ? reparse_tag(path).value_or(0) : 0};
    return remove_entry(path, kind);
#else
    // The POSIX runtime's remove_all looks at links without following them.
    std::error_code error;
    fs::remove_all(path, error);
    return error;
#endif
}

}  // namespace ordovan::platform
