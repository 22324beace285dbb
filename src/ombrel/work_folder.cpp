#include "ombrel/work_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/links.h"
#include "platform/paths.h"

namespace ordovan::ombrel {

namespace fs = std::filesystem;

namespace {

fs::path folder_named(std::uint64_t number) {
    return platform::temp_dir() / fmt::format("ordovan-ombrel-{}", number);
}

// Nanoseconds since 1970 (0 before), moved on by one when another call already took them, so
// that checks started at the same instant never share a folder.
std::uint64_t unique_time_stamp() {
    static std::atomic<std::uint64_t> last{0};
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    const std::uint64_t now = nanoseconds > 0 ? static_cast<std::uint64_t>(nanoseconds) : 0;
    std::uint64_t previous = last.load();
    std::uint64_t chosen = 0;
    do {
        chosen = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, chosen));
    return chosen;
}

std::unexpected<std::string> folder_failure(const std::error_code& error) {
    return std::unexpected(fmt::format("Répertoire de travail : {}", error.message()));
}

}  // namespace

fs::path run_folder(RunToken token) {
    return folder_named(token);
}

fs::path timed_folder() {
    return folder_named(unique_time_stamp());
}

std::expected<void, std::string> prepare_folder(const fs::path& folder) {
    // Without a usable temporary folder the name is relative, and the tool, which runs inside
    // its work folder, would not find it.
    if (!folder.is_absolute()) {
        return std::unexpected(fmt::format(
            "Répertoire de travail : no usable temporary folder for {}", folder.string()));
    }
    remove_folder(folder);
    std::error_code error;
    if (folder.has_parent_path()) {
        fs::create_directories(folder.parent_path(), error);
        if (error) return folder_failure(error);
    }
    // The name is predictable and the temporary folder may be shared: only a folder this call
    // creates itself is used.
    if (!fs::create_directory(folder, error)) {
        return folder_failure(error ? error : std::make_error_code(std::errc::file_exists));
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) return folder_failure(error);
    return {};
}

std::expected<void, std::string> write_model(const fs::path& folder, std::string_view source) {
    auto written = platform::write_file_in_place(folder / model_file, source);
    if (!written)
        return std::unexpected(fmt::format("Écriture de {} : {}", model_file, written.error()));
    return {};
}

void remove_folder(const fs::path& folder) {
    (void)platform::remove_tree(folder);
}

}  // namespace ordovan::ombrel
