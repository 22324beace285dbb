#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/links.h"
#include "platform/random.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ordovan::platform {

namespace fs = std::filesystem;
#ifdef _WIN32
using win32::system_error;
#endif

namespace {

std::string errno_text(int error) {
    return std::generic_category().message(error);
}

int flush_to_disk(std::FILE* file) {
    if (std::fflush(file) != 0) return errno;
#ifdef _WIN32
    if (_commit(_fileno(file)) != 0) return errno;
#else
    if (::fsync(fileno(file)) != 0) return errno;
#endif
    return 0;
}

#ifdef _WIN32
// The errno value closest to a Win32 error of opening a file.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        default:
            return EIO;
    }
}

// A stream that owns the handle from then on; null with errno set if it cannot be made.
File stream_over(win32::UniqueHandle handle, int descriptor_flags, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), descriptor_flags);
    if (fd < 0) return nullptr;
    (void)handle.release();  // the descriptor owns it now
    File file(_fdopen(fd, mode));
    if (!file) {
        const int error = errno;
        _close(fd);
        errno = error;
    }
    return file;
}

// The file for writing, created when missing, and emptied or appended to. Emptied in place, not
// created anew (CREATE_ALWAYS, the C runtime's "w"), which Windows refuses over a hidden or
// system file. Without `follow_links`, a link at the path fails the open (ELOOP).
File open_for_writing(const fs::path& path, bool truncate, bool follow_links) {
    // Attributes are read to tell a link; appending without the right to write lands every
    // write whole at the end of the file, even beside another writer.
    const DWORD access =
        FILE_READ_ATTRIBUTES | (truncate ? GENERIC_WRITE : FILE_APPEND_DATA | SYNCHRONIZE);
    const auto open = [&](DWORD flags) {
        return win32::UniqueHandle(
            CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | flags, nullptr));
    };
    win32::UniqueHandle handle = open(follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (handle && !follow_links &&
        GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (is_link_reparse_tag(tag.ReparseTag)) {
            errno = ELOOP;
            return nullptr;
        }
        // Another kind of reparse point (a file kept in the cloud) is written as any file.
        handle = open(0);
    }
    if (!handle || (truncate && !SetEndOfFile(handle.get()))) {
        errno = errno_of(GetLastError());
        return nullptr;
    }
    return truncate ? stream_over(std::move(handle), _O_WRONLY | _O_BINARY, "wb")
                    : stream_over(std::move(handle), _O_WRONLY | _O_APPEND | _O_BINARY, "ab");
}
#endif

// A name nobody can guess, so that no one can place a file or link there first; the file is
// created exclusively anyway.
std::expected<fs::path, std::string> temporary_sibling(const fs::path& path) {
    std::array<std::byte, 8> random{};
    if (auto filled = fill_random(random); !filled) return std::unexpected(filled.error());
    fs::path name = path.filename();
    name += ".";
    for (const std::byte byte : random)
        name += fmt::format("{:02x}", static_cast<unsigned>(byte));
    name += ".tmp";
    return path.parent_path() / name;
}

// A descriptor opened for reading, closed when it goes.
class ReadDescriptor {
public:
    explicit ReadDescriptor(const fs::path& path) {
#ifdef _WIN32
        (void)_wsopen_s(&fd_, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
#else
        // Non-blocking, so that opening a pipe without a writer does not wait for one.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
#endif
    }
    ~ReadDescriptor() {
#ifdef _WIN32
        if (fd_ >= 0) _close(fd_);
#else
        if (fd_ >= 0) ::close(fd_);
#endif
    }
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;

    bool is_open() const {
        return fd_ >= 0;
    }

    // Size of the file when it is a regular one; otherwise why it cannot be read.
    std::expected<std::uint64_t, std::string> regular_size() const {
#ifdef _WIN32
        struct _stat64 info {};
        if (_fstat64(fd_, &info) != 0) return std::unexpected(errno_text(errno));
        const int kind = info.st_mode & _S_IFMT;
        const bool regular = kind == _S_IFREG;
        const bool folder = kind == _S_IFDIR;
#else
        struct stat info {};
        if (::fstat(fd_, &info) != 0) return std::unexpected(errno_text(errno));
        const bool regular = S_ISREG(info.st_mode);
        const bool folder = S_ISDIR(info.st_mode);
#endif
        if (folder) return std::unexpected(errno_text(EISDIR));
        if (!regular) return std::unexpected("not a regular file");
        return static_cast<std::uint64_t>(info.st_size);
    }

    // Bytes read into the buffer, 0 at the end, -1 with errno set on failure.
    long read_some(char* buffer, unsigned size) {
#ifdef _WIN32
        return _read(fd_, buffer, size);
#else
        for (;;) {
            const ssize_t count = ::read(fd_, buffer, size);
            if (count >= 0 || errno != EINTR) return static_cast<long>(count);
        }
#endif
    }

private:
    int fd_ = -1;
};

std::string over_limit_text(std::uint64_t limit) {
    return fmt::format("the file is larger than the limit of {} bytes", limit);
}

#ifdef _WIN32
// An indexer or a virus scanner may hold a file for a moment without letting others replace it.
bool held_for_a_moment(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}
#endif

// Renames the file over the target in one step.
std::expected<void, std::string> rename_over(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    constexpr int attempts = 10;
    constexpr DWORD pause_milliseconds = 100;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return {};
        }
        const DWORD error = GetLastError();
        const DWORD target = GetFileAttributesW(to.c_str());
        const bool folder =
            target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (folder || !held_for_a_moment(error) || attempt == attempts) {
            return std::unexpected(system_error(error).message());
        }
        Sleep(pause_milliseconds);
    }
#else
    std::error_code error;
    fs::rename(from, to, error);
    if (error) return std::unexpected(error.message());
    return {};
#endif
}

}  // namespace

std::expected<File, std::string> create_new_file(const fs::path& path) {
#ifdef _WIN32
    // The C runtime MinGW programs use (msvcrt.dll) knows no exclusive mode "x" for fopen. The
    // handle is not inheritable: no security attributes ask for it. Shared for deletion, so that
    // a file whose writing failed can be removed before it is closed.
    const HANDLE created =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return std::unexpected(system_error().message());
    File file = stream_over(win32::UniqueHandle(created), _O_WRONLY | _O_BINARY, "wb");
    if (!file) return std::unexpected(errno_text(errno));
    return file;
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return std::unexpected(errno_text(errno));
    File file(::fdopen(fd, "wb"));
    if (!file) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(errno_text(error));
    }
    return file;
#endif
}

File open_file(const fs::path& path, const char* mode) {
    // Never inherited by the processes the shell starts.
#ifdef _WIN32
    std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    wide_mode += L'N';
    return File(_wfopen(path.c_str(), wide_mode.c_str()));
#else
    const std::string own_mode = std::string(mode) + "e";
    return File(std::fopen(path.c_str(), own_mode.c_str()));
#endif
}

File open_file_without_links(const fs::path& path, bool truncate) {
#ifdef _WIN32
    return open_for_writing(path, truncate, false);
#else
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : O_APPEND);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return nullptr;
    // A file an earlier version left readable by others becomes the user's alone.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
        (void)::fchmod(fd, info.st_mode & 0700);
    }
    File file(::fdopen(fd, truncate ? "wb" : "ab"));
    if (!file) ::close(fd);
    return file;
#endif
}

namespace {

// Created or truncated where it stands, following links (on Windows over a hidden or system
// file too).
File open_in_place(const fs::path& path) {
#ifdef _WIN32
    return open_for_writing(path, true, true);
#else
    return open_file(path, "wb");
#endif
}

std::expected<void, std::string> close_written(File file) {
    if (std::fflush(file.get()) != 0) return std::unexpected(errno_text(errno));
    if (std::fclose(file.release()) != 0) return std::unexpected(errno_text(errno));
    return {};
}

}  // namespace

std::expected<void, std::string> write_file_in_place(const fs::path& path,
                                                     std::string_view contents) {
    errno = 0;
    File file = open_in_place(path);
    if (!file) return std::unexpected(errno_text(errno));
    if (std::fwrite(contents.data(), 1, contents.size(), file.get()) != contents.size()) {
        return std::unexpected(errno_text(errno));
    }
    return close_written(std::move(file));
}

std::expected<void, std::string> copy_into_file_in_place(const fs::path& from, const fs::path& to) {
    errno = 0;
    File source = open_file(from, "rb");
    if (!source) return std::unexpected(errno_text(errno));
    File target = open_in_place(to);
    if (!target) return std::unexpected(errno_text(errno));
    std::vector<char> chunk(std::size_t{1} << 20);
    while (const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), source.get())) {
        if (std::fwrite(chunk.data(), 1, read, target.get()) != read) {
            return std::unexpected(errno_text(errno));
        }
    }
    if (std::ferror(source.get()) != 0) return std::unexpected(errno_text(errno));
    return close_written(std::move(target));
}

std::error_code copy_file_over(const fs::path& from, const fs::path& to) {
    std::error_code error;
#ifdef _WIN32
    // The MinGW runtime's copy_file refuses to replace a file ("File exists").
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        const DWORD code = GetLastError();
        error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                    ? std::make_error_code(std::errc::no_such_file_or_directory)
                    : system_error(code);
    }
#else
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
#endif
    return error;
}

std::error_code move_file_without_replacing(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    if (MoveFileExW(from.c_str(), to.c_str(), 0)) return {};
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    return system_error(code);
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return {errno, std::generic_category()};
    // A file system without the flag: a new link fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
    ::unlink(from.c_str());
    return {};
#endif
}

std::string open_error_text(const fs::path& path) {
    const int error = errno;
#ifdef _WIN32
    std::error_code ignored;
    if (error == EACCES && fs::is_directory(path, ignored)) return errno_text(EISDIR);
#else
    (void)path;
#endif
    return errno_text(error);
}

std::expected<std::string, std::string> read_file_bytes(const fs::path& path) {
    errno = 0;
    File file = open_file(path, "rb");
    if (!file) return std::unexpected(open_error_text(path));
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, count);
        if (count < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return std::unexpected(errno_text(errno));
    return bytes;
}

namespace {

std::expected<std::string, std::string> checked_utf8(
    std::expected<std::string, std::string> bytes) {
    if (bytes && !is_valid_utf8(*bytes)) {
        return std::unexpected("stream did not contain valid UTF-8");
    }
    return bytes;
}

}  // namespace

std::expected<std::string, std::string> read_utf8_file(const fs::path& path) {
    return checked_utf8(read_file_bytes(path));
}

std::expected<std::string, std::string> read_regular_file(const fs::path& path,
                                                          std::uint64_t limit) {
    return read_regular_file(path, limit, nullptr);
}

std::expected<std::string, std::string> read_regular_file(const fs::path& path, std::uint64_t limit,
                                                          const ReadAdmission& admit) {
    errno = 0;
    ReadDescriptor file(path);
    if (!file.is_open()) return std::unexpected(open_error_text(path));
    auto size = file.regular_size();
    if (!size) return std::unexpected(size.error());
    if (*size > limit) return std::unexpected(over_limit_text(limit));
    if (admit) {
        if (auto admitted = admit(*size); !admitted) return std::unexpected(admitted.error());
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(*size));
    char buffer[64 * 1024];
    for (;;) {
        const std::uint64_t wanted =
            admit ? std::min<std::uint64_t>(sizeof buffer, *size - bytes.size()) : sizeof buffer;
        if (wanted == 0) return bytes;
        const long count = file.read_some(buffer, static_cast<unsigned>(wanted));
        if (count < 0) return std::unexpected(errno_text(errno));
        if (count == 0) return bytes;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::uint64_t>(count) > limit) {
            return std::unexpected(over_limit_text(limit));
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::expected<std::string, std::string> read_regular_utf8_file(const fs::path& path,
                                                               std::uint64_t limit) {
    return checked_utf8(read_regular_file(path, limit));
}

bool is_valid_utf8(std::string_view bytes) {
    size_t i = 0;
    const size_t size = bytes.size();
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (size - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        const bool overlong = code < smallest[length];
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (overlong || surrogate || code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

std::expected<void, std::string> replace_file_atomically(const fs::path& path,
                                                         std::string_view contents) {
    const auto sibling = temporary_sibling(path);
    if (!sibling) return std::unexpected(sibling.error());
    const fs::path& temporary = *sibling;
    auto fail = [&](int error) -> std::expected<void, std::string> {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return std::unexpected(errno_text(error));
    };
    {
        auto file = create_new_file(temporary);
        if (!file) return std::unexpected(file.error());
        if (std::fwrite(contents.data(), 1, contents.size(), file->get()) != contents.size()) {
            return fail(errno);
        }
        if (const int error = flush_to_disk(file->get()); error != 0) return fail(error);
        if (std::fclose(file->release()) != 0) return fail(errno);
    }
    if (auto renamed = rename_over(temporary, path); !renamed) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return renamed;
    }
    return {};
}

}  // namespace ordovan::platform
