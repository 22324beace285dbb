// Hands an address to the system (the user's browser, mail or telephone program, or file
// manager), without the settings the shell made for its own libraries.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/page_openings.h"

namespace ordovan::shell::qt {

// Under the rules of the page interface's opener, for a page of the window whose openings
// these are (see PageOpenings); only an address the system may open counts.
std::expected<void, std::string> open_with_system(std::string_view address, PageOpenings& openings,
                                                  bool user_initiated);

// Shows the folder in the system's file manager.
std::expected<void, std::string> show_folder(const std::filesystem::path& folder);

}  // namespace ordovan::shell::qt
