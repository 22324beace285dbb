// Well-known folders of the user and of the running program.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ordovan::platform {

// Text from the OS and for the OS is UTF-8; these convert it to and from paths.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// The one spelling of an existing file or folder: links and short (8.3) names resolved, each
// name as the file system holds it (Windows: the final path of a handle to it, "\\?\C:\…";
// elsewhere the canonical path). Every spelling of a folder gives the same path.
std::expected<std::filesystem::path, std::string> final_path(const std::filesystem::path& path);

// The per-machine user data folder (Windows: %LOCALAPPDATA%; elsewhere the variable
// LOCALAPPDATA, then $XDG_DATA_HOME, then $HOME/.local/share). Nothing when none is known.
std::optional<std::filesystem::path> local_app_data_dir();

// The roaming user data folder (Windows: %APPDATA%; elsewhere the variable APPDATA,
// then $XDG_CONFIG_HOME, then $HOME/.config). Nothing when none is known.
std::optional<std::filesystem::path> roaming_app_data_dir();

// The local user data folder, else the roaming one.
std::optional<std::filesystem::path> user_data_dir();

// The user's temporary folder.
std::filesystem::path temp_dir();

// The running executable's full path.
std::expected<std::filesystem::path, std::string> executable_path();

// The running executable's folder, or nothing when it cannot be determined.
std::optional<std::filesystem::path> executable_folder();

// The folder of the running program, base of every file placed beside it; "." when it cannot
// be determined.
std::filesystem::path executable_dir();

}  // namespace ordovan::platform
