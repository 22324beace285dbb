#include "ombrel/discovery.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

#include "ombrel/pins.h"
#include "ombrel/text.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace ordovan::ombrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view registry_key = "SOFTWARE\\Ordovan\\OMBREL\\Cli";
constexpr std::string_view registry_value = "Path";

// Folders below the shell's own where a copy of the tool may be shipped, in order.
constexpr std::array<std::string_view, 4> shipped_folders{
    "binaries/ombrel",
    "resources/binaries/ombrel",
    "ombrel",
    "",
};

// The per-machine installer's Path value: the tool itself, or the folder that holds it.
std::optional<fs::path> registered_tool() {
    auto value =
        platform::read_registry_string(platform::Hive::local_machine, registry_key, registry_value);
    if (!value) return std::nullopt;
    const fs::path registered = platform::path_from_utf8(trim_white_space(*value));
    if (is_existing_file(registered)) return registered;
    return registered / tool_file_name;
}

// Whether the tool on the search path starts; it is left to end on its own.
bool starts_from_search_path() {
    const auto tool = find_on_search_path(tool_file_name);
    if (!tool) return false;
    platform::ProcessOptions options;
    options.program = *tool;
    options.arguments = {"--version"};
    options.output = platform::OutputMode::capture;
    auto process = platform::Process::start(options);
    if (!process) return false;
    (void)process->wait_with_output();
    return true;
}

}  // namespace

bool is_existing_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::optional<fs::path> find_on_search_path(std::string_view file_name) {
#ifdef _WIN32
    constexpr char separator = ';';
#else
    constexpr char separator = ':';
#endif
    const std::string search_path = platform::environment_variable("PATH").value_or("");
    for (std::string_view rest = search_path; !rest.empty();) {
        const auto end = std::min(rest.find(separator), rest.size());
        std::string_view entry = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Windows keeps a folder with a separator in its name between quotes.
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
            entry = entry.substr(1, entry.size() - 2);
        }
        const fs::path folder = platform::path_from_utf8(entry);
        if (folder.is_absolute() && is_existing_file(folder / file_name)) return folder / file_name;
    }
    return std::nullopt;
}

std::vector<fs::path> program_folders() {
    std::vector<fs::path> folders;
    for (const std::string_view variable : {"ProgramFiles", "ProgramFiles(x86)"}) {
        if (auto value = text_variable(variable))
            folders.push_back(platform::path_from_utf8(*value));
    }
#ifndef _WIN32
    if (folders.empty()) folders.emplace_back("/opt");
#endif
    return folders;
}

std::vector<ToolLocation> ombrel_candidates(const fs::path& shell_folder) {
    std::vector<ToolLocation> candidates;
    if (auto pinned = configured_tool_path()) candidates.push_back({*pinned, origin::pinned_path});
    if (auto root = configured_root()) {
        candidates.push_back({*root / tool_file_name, origin::tool_root});
        candidates.push_back({*root / "bin" / tool_file_name, origin::tool_root});
    }
    if (auto local = platform::local_app_data_dir()) {
        candidates.push_back(
            {*local / "Ordovan" / "tools" / "ombrel" / tool_file_name, origin::user_install});
    }
    if (auto registered = registered_tool()) {
        candidates.push_back({*registered, origin::machine_registry});
    }
    for (const fs::path& folder : program_folders()) {
        candidates.push_back({folder / "OMBREL" / tool_file_name, origin::program_files});
    }
    for (const std::string_view folder : shipped_folders) {
        candidates.push_back(
            {shell_folder / fs::path(folder).make_preferred() / tool_file_name, origin::shipped});
    }
    return candidates;
}

std::optional<ToolLocation> locate_ombrel(const fs::path& shell_folder) {
    for (ToolLocation& candidate : ombrel_candidates(shell_folder)) {
        if (!is_existing_file(candidate.path)) continue;
        // A bare name was found in the current folder; started as it is, it would be looked
        // up on the search path and another program could run.
        if (!candidate.path.has_parent_path()) candidate.path = fs::path(".") / candidate.path;
        return std::move(candidate);
    }
    if (starts_from_search_path())
        return ToolLocation{fs::path(tool_file_name), origin::search_path};
    return std::nullopt;
}

std::optional<ToolLocation> locate_ombrel() {
    return locate_ombrel(platform::executable_dir());
}

}  // namespace ordovan::ombrel
