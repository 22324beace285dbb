#include "platform/environment.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide_text.h"
#endif

namespace ordovan::platform {

std::optional<std::string> environment_variable(std::string_view name) {
#ifdef _WIN32
    const std::wstring wide_name = win32::to_wide(name);
    const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (needed == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string{};
    }
    std::wstring value(needed, L'\0');
    const DWORD written = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
    value.resize(written);
    return win32::to_utf8(value);
#else
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
#endif
}

namespace {

struct OwnSettings {
    std::mutex lock;
    std::vector<EnvironmentRestoration> before;
};

OwnSettings& own_settings() {
    static OwnSettings settings;
    return settings;
}

}  // namespace

void set_for_this_process_only(std::string_view name, std::string_view value) {
    OwnSettings& settings = own_settings();
    std::scoped_lock lock(settings.lock);
    const bool known = std::ranges::any_of(
        settings.before, [&](const EnvironmentRestoration& entry) { return entry.first == name; });
    if (!known) settings.before.emplace_back(std::string(name), environment_variable(name));
#ifdef _WIN32
    SetEnvironmentVariableW(win32::to_wide(name).c_str(), win32::to_wide(value).c_str());
#else
    ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
#endif
}

std::vector<EnvironmentRestoration> environment_before_own_settings() {
    OwnSettings& settings = own_settings();
    std::scoped_lock lock(settings.lock);
    return settings.before;
}

}  // namespace ordovan::platform
