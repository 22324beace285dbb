// Add-ons: folders under the add-ons root whose addon.json names the modules they provide.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan::editions {

// ORDOVAN_ADDONS_DIR alone when set; otherwise the first existing folder of
// <user data folder>/<appdata_subdir>/complements and <program folder>/complements.
std::optional<std::filesystem::path> addons_root(std::string_view appdata_subdir,
                                                 const std::filesystem::path& program_folder);

// Every module named by the add-ons under `root`, each once, in discovery order; faulty
// add-ons are skipped after a line on standard error.
std::vector<std::string> read_addon_modules(const std::filesystem::path& root);

// This run's add-on modules, found once on first use.
const std::vector<std::string>& addon_modules();

}  // namespace ordovan::editions
