// Hands an address to the system (the user's browser, mail or telephone program, or file
// manager), without the settings the shell made for its own libraries.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ordovan::shell::qt {

// Under the rules of the page interface's opener.
std::expected<void, std::string> open_with_system(std::string_view address);

// Shows the folder in the system's file manager.
std::expected<void, std::string> show_folder(const std::filesystem::path& folder);

}  // namespace ordovan::shell::qt
