#include "config/local_cache.h"

#include <filesystem>
#include <system_error>

#include "platform/links.h"
#include "platform/paths.h"
#include "platform/private_folder.h"

namespace ordovan::config {

namespace fs = std::filesystem;

namespace {

std::uint64_t bytes_of_direct_files(const fs::path& folder) {
    std::uint64_t total = 0;
    std::error_code error;
    for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        std::error_code entry_error;
        if (!entries->is_regular_file(entry_error) || platform::is_link(entries->path())) continue;
        const auto size = entries->file_size(entry_error);
        if (!entry_error) total += size;
    }
    return total;
}

}  // namespace

std::expected<std::uint64_t, std::string> clear_local_cache(std::string_view appdata_subdir) {
    const auto local = platform::local_app_data_dir();
    if (!local) return std::unexpected("LOCALAPPDATA introuvable");
    const fs::path cache = *local / platform::path_from_utf8(appdata_subdir) / "cache";
    std::error_code error;
    // Through a link to where it leads: a dangling link is no folder, so nothing is removed.
    const fs::file_status found = fs::status(cache, error);
    if (!fs::exists(found)) return 0;
    if (!fs::is_directory(found)) {
        return std::unexpected(std::make_error_code(std::errc::not_a_directory).message());
    }
    const std::uint64_t counted = bytes_of_direct_files(cache);
    if (const std::error_code removed = platform::remove_tree(cache)) {
        return std::unexpected(removed.message());
    }
    if (auto created = platform::prepare_private_folder(*local, cache.lexically_relative(*local));
        !created) {
        return std::unexpected(created.error());
    }
    return counted;
}

}  // namespace ordovan::config
