// Where the backend executable is looked for, and under which names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan::main {

// The backend's two file names: with the target triple ("…-x86_64-pc-windows-msvc.exe" on
// Windows, the host's triple and no suffix elsewhere), and the short one.
struct BackendNames {
    std::string triple;
    std::string short_name;
};

BackendNames backend_names(std::string_view backend_name);

enum class LaunchLayout { standalone, standalone_legacy, onefile };

struct BackendLaunch {
    LaunchLayout layout;
    std::filesystem::path folder;  // the layout's folder (where it was found)
    std::filesystem::path executable;
    std::filesystem::path working_dir;
};

// The first existing file of the launch layouts, in their order: the three folder layouts
// (triple name, then short name, folder by folder), then the single files.
std::optional<BackendLaunch> find_backend_launch(const std::filesystem::path& application_folder,
                                                 const BackendNames& names);

// The single file the integrity check verifies: the first existing of binaries/<triple>,
// <triple> and <short name> in the application folder.
std::optional<std::filesystem::path> find_backend_to_verify(
    const std::filesystem::path& application_folder, const BackendNames& names);

}  // namespace ordovan::main
