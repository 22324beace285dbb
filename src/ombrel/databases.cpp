#include "ombrel/databases.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "ombrel/discovery.h"
#include "ombrel/pins.h"
#include "ombrel/text.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ordovan::ombrel {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> database_folders() {
    std::vector<fs::path> folders;
    if (auto root = configured_root()) folders.push_back(*root / "databases");
    // A tool found on the search path has no folder: "databases" is then taken from the
    // shell's current folder.
    if (auto tool = locate_ombrel()) folders.push_back(tool->path.parent_path() / "databases");
    return folders;
}

// The database names in the folder; none when it cannot be listed.
std::vector<std::string> database_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return names;
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) break;
        const std::string name = platform::path_to_utf8(entries->path().filename());
        if (platform::is_valid_utf8(name) && is_database_name(name)) names.push_back(name);
    }
    return names;
}

}  // namespace

bool is_database_name(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "mrdb";
}

OmbrelBases ombrel_bases() {
    for (const fs::path& folder : database_folders()) {
        std::vector<std::string> names = database_names(folder);
        if (names.empty()) continue;
        // std::string orders its chars as unsigned bytes: the UTF-8 byte order.
        std::ranges::sort(names);
        return {path_text(folder), std::move(names)};
    }
    return {};
}

}  // namespace ordovan::ombrel
