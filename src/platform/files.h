// Whole-file reads, UTF-8 checks, atomic replacement of small files and moves that replace nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace ordovan::platform {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// std::fopen with a path (wide on Windows), never inherited by child processes; null on
// failure, with errno set.
File open_file(const std::filesystem::path& path, const char* mode);

// A new file for writing, never inherited by child processes: fails with the system's error
// text when anything (a file, a folder, a link) is at the path already.
std::expected<File, std::string> create_new_file(const std::filesystem::path& path);

// For writing, appending or truncated, private to the user (created so, or made so when it is
// the user's). A link at the path is refused rather than followed, for files in folders others
// can write.
File open_file_without_links(const std::filesystem::path& path, bool truncate);

// Copies the file's bytes over `to`, which is created or replaced; the system's error if not.
std::error_code copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves the file to `to` in the same file system unless something is there already, in one
// step, so that a file that appears at `to` meanwhile is never replaced. The system's error if
// not, `std::errc::file_exists` when `to` is taken.
std::error_code move_file_without_replacing(const std::filesystem::path& from,
                                            const std::filesystem::path& to);

// Why opening the file failed, from errno as the open left it. The Windows C runtime cannot
// open folders and says "Permission denied" for them; a folder is told as such everywhere.
std::string open_error_text(const std::filesystem::path& path);

// The file's bytes, or the system's error text.
std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path);

// The file's text; fails like read_file_bytes, or when the bytes are not valid UTF-8.
std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path);

// The most a page may read in one call. Text crosses the command channel as one JSON text and
// is held several times on the way, so a quarter of a gibibyte is about the most a desktop can
// carry without the process running out of memory.
inline constexpr std::uint64_t page_read_limit = std::uint64_t{256} << 20;

// The bytes of a regular file of at most `limit` bytes. Kind and size are checked on the
// opened file, so a path swapped after a check changes nothing, and a folder, pipe, device or
// socket is refused without waiting on it.
std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path,
                                                          std::uint64_t limit);

// Asked for the size of the file before a byte of it is read: an error refuses the read.
using ReadAdmission = std::function<std::expected<void, std::string>(std::uint64_t size)>;

// The same, with `admit` asked first. The file is read up to the size admitted, as it was when
// it was opened: what it gains meanwhile is left out.
std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path,
                                                          std::uint64_t limit,
                                                          const ReadAdmission& admit);

// The same, as text that must be valid UTF-8.
std::expected<std::string, std::string> read_regular_utf8_file(const std::filesystem::path& path,
                                                               std::uint64_t limit);

bool is_valid_utf8(std::string_view bytes);

// Creates or truncates the file and writes the contents into it, in place (on Windows over a
// hidden or system file too).
std::expected<void, std::string> write_file_in_place(const std::filesystem::path& path,
                                                     std::string_view contents);

// The bytes of `from` written into `to` in the same way: the target keeps its links, rights and
// attributes, as after write_file_in_place.
std::expected<void, std::string> copy_into_file_in_place(const std::filesystem::path& from,
                                                         const std::filesystem::path& to);

// Writes the contents to a temporary file in the target's folder, flushes it to disk and
// renames it over the target, so readers see the old file or the new one, never a part. On
// Windows the rename is tried again for about a second while another program (an indexer, a
// virus scanner) holds the target.
std::expected<void, std::string> replace_file_atomically(const std::filesystem::path& path,
                                                         std::string_view contents);

}  // namespace ordovan::platform
