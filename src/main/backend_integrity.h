// Checks the backend executable against the SHA-256 digest shipped beside the program.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace ordovan::main {

// Success, or the text shown to the user. The manifest is backend.manifest.json in the
// application folder, else in its "resources" sub-folder.
std::expected<void, std::string> verify_backend_integrity(
    const std::filesystem::path& executable, const std::filesystem::path& application_folder);

}  // namespace ordovan::main
