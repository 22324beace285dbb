// A fresh folder for one test, removed with everything in it at the end.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace ordovan::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes the bytes to the file, creating its folders.
void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);
// The file's bytes, or nothing when there is no file (yet) or it cannot be read.
std::string read_file_if_any(const std::filesystem::path& path);

// The variable that names the system's temporary folder.
#ifdef _WIN32
inline constexpr const char* temp_folder_variable = "TMP";
#else
inline constexpr const char* temp_folder_variable = "TMPDIR";
#endif

// Waits (at most `limit`) until the file exists, is not empty and can be read.
bool wait_for_file(const std::filesystem::path& path,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace ordovan::testing
