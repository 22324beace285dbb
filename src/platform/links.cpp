#include "platform/links.h"

#ifdef _WIN32
#include <windows.h>

#include <string_view>

#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#endif

namespace ordovan::platform {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

using win32::system_error;

bool is_reparse_point(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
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

// A reparse point is never entered: RemoveDirectoryW takes a junction or a link to a folder
// itself, and leaves what it leads to alone.
std::error_code remove_entry(const fs::path& path, DWORD attributes) {
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder && !is_reparse_point(attributes)) {
        if (const std::error_code error = remove_folder_contents(path)) return error;
    }
    if (folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())) return {};
    return system_error();
}

std::error_code remove_folder_contents(const fs::path& folder) {
    FolderEntries entries(folder);
    if (!entries.opened()) return system_error();
    do {
        const std::wstring_view name = entries.entry().cFileName;
        if (name == L"." || name == L"..") continue;
        if (const std::error_code error =
                remove_entry(folder / name, entries.entry().dwFileAttributes)) {
            return error;
        }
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
    // Other reparse points (files kept in the cloud, deduplicated ones) are files of their own.
    const HANDLE opened = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    const win32::UniqueHandle handle(opened);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
        return false;
    }
    return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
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
    return remove_entry(path, attributes);
#else
    // The POSIX runtime's remove_all looks at links without following them.
    std::error_code error;
    fs::remove_all(path, error);
    return error;
#endif
}

}  // namespace ordovan::platform
