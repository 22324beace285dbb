// Folders of the shell's own on Windows: they take the rights of the user's profile.
#ifdef _WIN32
#include "platform/private_folder.h"

#include <system_error>

#include <fmt/format.h>

#include "platform/paths.h"

namespace ordovan::platform {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> prepare_private_folder(const fs::path& base,
                                                            const fs::path& inside) {
    const fs::path folder = base / inside;
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error && !fs::is_directory(folder, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) return std::unexpected(fmt::format("{}: {}", path_to_utf8(folder), error.message()));
    return folder;
}

}  // namespace ordovan::platform
#endif
