// Finding the OMBREL tool: the places it may be installed, in their order of authority, and
// the search-path probe when none holds it. Nothing is cached: every call searches again.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace ordovan::ombrel {

#ifdef _WIN32
inline constexpr std::string_view tool_file_name = "ombrel.exe";
#else
inline constexpr std::string_view tool_file_name = "ombrel";
#endif

// Where a tool location came from, as the page is told.
namespace origin {
inline constexpr std::string_view pinned_path = "chemin épinglé";
inline constexpr std::string_view tool_root = "OMBREL_HOME";
inline constexpr std::string_view user_install = "installation utilisateur";
inline constexpr std::string_view machine_registry = "registre (OMBREL\\Cli)";
inline constexpr std::string_view program_files = "Program Files";
inline constexpr std::string_view shipped = "livré avec Ordovan";
inline constexpr std::string_view search_path = "PATH";
}  // namespace origin

struct ToolLocation {
    std::filesystem::path path;  // the bare tool_file_name for origin::search_path
    std::string_view origin;

    bool operator==(const ToolLocation&) const = default;
};

// Every place that may hold the tool, in order, for a shell whose program is in
// `shell_folder`. Only the candidates whose sources are configured appear.
std::vector<ToolLocation> ombrel_candidates(const std::filesystem::path& shell_folder);

// The first candidate that names an existing regular file (links followed); otherwise the
// tool's bare name when it starts from the search path with "--version", whatever its exit
// code; otherwise nothing.
std::optional<ToolLocation> locate_ombrel(const std::filesystem::path& shell_folder);

// The file of this name in the first folder of the search path (PATH) that holds one. Only the
// absolute folders of PATH are searched: not the current folder, nor the program's own or the
// system's, where the system's own search would look first.
std::optional<std::filesystem::path> find_on_search_path(std::string_view file_name);

// The same for this shell, from the running program's folder.
std::optional<ToolLocation> locate_ombrel();

// The machine's program folders: ProgramFiles, then ProgramFiles(x86), each when set; on
// POSIX /opt when neither is.
std::vector<std::filesystem::path> program_folders();

bool is_existing_file(const std::filesystem::path& path);

}  // namespace ordovan::ombrel
