// Whole-file reads, UTF-8 checks and atomic replacement of small files.
#pragma once

#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ordovan::platform {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// std::fopen with a path (wide on Windows); null on failure, with errno set.
File open_file(const std::filesystem::path& path, const char* mode);

// The file's bytes, or the system's error text.
std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path);

// The file's text; fails like read_file_bytes, or when the bytes are not valid UTF-8.
std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path);

bool is_valid_utf8(std::string_view bytes);

// Creates or truncates the file and writes the contents into it, in place.
std::expected<void, std::string> write_file_in_place(const std::filesystem::path& path,
                                                     std::string_view contents);

// Creates the folder and any missing parents; those it creates are owner-only on POSIX
// (Windows folders under the user's profile inherit its rights). An existing folder is left
// as it is.
std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder);

// Writes the contents to a temporary file in the target's folder, flushes it to disk and
// renames it over the target, so readers see the old file or the new one, never a part.
std::expected<void, std::string> replace_file_atomically(const std::filesystem::path& path,
                                                          std::string_view contents);

}  // namespace ordovan::platform
