#include "ombrel/phreeqc.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "ombrel/discovery.h"
#include "ombrel/text.h"
#include "platform/paths.h"

namespace ordovan::ombrel {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr std::string_view phreeqc_file_name = "phreeqc.exe";
#else
constexpr std::string_view phreeqc_file_name = "phreeqc";
#endif

std::vector<fs::path> phreeqc_candidates(const std::optional<std::string>& epingle) {
    std::vector<fs::path> candidates;
    if (epingle && !is_blank(*epingle)) candidates.push_back(platform::path_from_utf8(*epingle));
    if (auto variable = text_variable("PHREEQC_EXE"); variable && !is_blank(*variable)) {
        candidates.push_back(platform::path_from_utf8(*variable));
    }
    for (const fs::path& folder : program_folders()) {
        candidates.push_back(folder / "USGS" / phreeqc_file_name);
        candidates.push_back(folder / "phreeqc" / "bin" / phreeqc_file_name);
    }
    return candidates;
}

}  // namespace

std::optional<std::string> phreeqc_chemin(const std::optional<std::string>& epingle) {
    for (const fs::path& candidate : phreeqc_candidates(epingle)) {
        if (is_existing_file(candidate)) return path_text(candidate);
    }
    return std::nullopt;
}

}  // namespace ordovan::ombrel
