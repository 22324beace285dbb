#include "platform/paths.h"

#include <system_error>

#include <fmt/format.h>

#include "platform/environment.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#endif

namespace ordovan::platform {

namespace fs = std::filesystem;

// On Windows through the system's conversions, which put U+FFFD where the text is not valid
// (a name may hold a lone surrogate); the runtime's own would throw.
fs::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
    return fs::path(win32::to_wide(text));
#else
    return fs::path(std::u8string(text.begin(), text.end()));
#endif
}

std::string path_to_utf8(const fs::path& path) {
#ifdef _WIN32
    return win32::to_utf8(path.native());
#else
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#endif
}

std::expected<fs::path, std::string> final_path(const fs::path& path) {
#ifdef _WIN32
    auto failure = [&path](std::string_view call) {
        return std::unexpected(
            fmt::format("{}: {}: {}", path_to_utf8(path), call, win32::system_error().message()));
    };
    // No access asked: only the name is wanted. A folder opens only with backup semantics.
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failure("CreateFileW");
    const win32::UniqueHandle opened(handle);
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return failure("GetFinalPathNameByHandleW");
        if (length < final.size()) {
            final.resize(length);
            return fs::path(final);
        }
        final.resize(length);  // the size it needs
    }
#else
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error) return std::unexpected(fmt::format("{}: {}", path_to_utf8(path), error.message()));
    return canonical;
#endif
}

namespace {

std::optional<fs::path> variable_as_path(std::string_view name) {
    auto value = environment_variable(name);
    if (!value) return std::nullopt;
    return path_from_utf8(*value);
}

#ifndef _WIN32
// XDG variables that are empty count as unset.
std::optional<fs::path> xdg_or_home(std::string_view xdg_variable, const fs::path& under_home) {
    if (auto xdg = environment_variable(xdg_variable); xdg && !xdg->empty()) {
        return path_from_utf8(*xdg);
    }
    if (auto home = environment_variable("HOME"); home && !home->empty()) {
        return path_from_utf8(*home) / under_home;
    }
    return std::nullopt;
}
#endif

}  // namespace

std::optional<fs::path> local_app_data_dir() {
    if (auto dir = variable_as_path("LOCALAPPDATA")) return dir;
#ifdef _WIN32
    return std::nullopt;
#else
    return xdg_or_home("XDG_DATA_HOME", fs::path(".local") / "share");
#endif
}

std::optional<fs::path> roaming_app_data_dir() {
    if (auto dir = variable_as_path("APPDATA")) return dir;
#ifdef _WIN32
    return std::nullopt;
#else
    return xdg_or_home("XDG_CONFIG_HOME", ".config");
#endif
}

std::optional<fs::path> user_data_dir() {
    if (auto local = local_app_data_dir()) return local;
    return roaming_app_data_dir();
}

fs::path temp_dir() {
    std::error_code error;
    fs::path dir = fs::temp_directory_path(error);
    if (error) return fs::path(".");
    return dir;
}

std::expected<fs::path, std::string> executable_path() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::unexpected(win32::system_error().message());
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return fs::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected(error.message());
    return path;
#endif
}

std::optional<fs::path> executable_folder() {
    auto path = executable_path();
    if (!path || !path->has_parent_path()) return std::nullopt;
    return path->parent_path();
}

fs::path executable_dir() {
    return executable_folder().value_or(fs::path("."));
}

}  // namespace ordovan::platform
