#include "main/backend_files.h"

#include <array>
#include <system_error>

#include <fmt/format.h>

namespace ordovan::main {

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
constexpr std::string_view triple_suffix = "-x86_64-pc-windows-msvc.exe";
constexpr std::string_view short_suffix = ".exe";
#else
#if defined(__x86_64__)
constexpr std::string_view host_architecture = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view host_architecture = "aarch64";
#else
#error "unknown host architecture: add its target triple"
#endif
constexpr std::string_view short_suffix = "";
#endif

bool file_exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

}  // namespace

BackendNames backend_names(std::string_view backend_name) {
#if defined(_WIN32)
    return {fmt::format("{}{}", backend_name, triple_suffix),
            fmt::format("{}{}", backend_name, short_suffix)};
#else
    return {fmt::format("{}-{}-unknown-linux-gnu", backend_name, host_architecture),
            fmt::format("{}{}", backend_name, short_suffix)};
#endif
}

std::optional<BackendLaunch> find_backend_launch(const fs::path& application_folder,
                                                 const BackendNames& names) {
    const std::array folders{
        application_folder / "binaries" / "backend",
        application_folder / "resources" / "binaries" / "backend",
        application_folder / "backend",
    };
    for (const fs::path& folder : folders) {
        if (file_exists(folder / names.triple)) {
            return BackendLaunch{LaunchLayout::standalone, folder, folder / names.triple, folder};
        }
        if (file_exists(folder / names.short_name)) {
            return BackendLaunch{LaunchLayout::standalone_legacy, folder, folder / names.short_name,
                                 folder};
        }
    }
    const std::array single_files{
        application_folder / names.triple,
        application_folder / "binaries" / names.triple,
        application_folder / names.short_name,
        application_folder / "binaries" / names.short_name,
    };
    for (const fs::path& file : single_files) {
        if (file_exists(file)) {
            return BackendLaunch{LaunchLayout::onefile, file.parent_path(), file,
                                 application_folder};
        }
    }
    return std::nullopt;
}

std::optional<fs::path> find_backend_to_verify(const fs::path& application_folder,
                                               const BackendNames& names) {
    for (const fs::path& file :
         {application_folder / "binaries" / names.triple, application_folder / names.triple,
          application_folder / names.short_name}) {
        if (file_exists(file)) return file;
    }
    return std::nullopt;
}

}  // namespace ordovan::main
