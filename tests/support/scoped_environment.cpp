#include "support/scoped_environment.h"

#include <algorithm>
#include <cstdlib>
#include <ranges>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/paths.h"

#ifdef _WIN32
#include <windows.h>

#include <stdexcept>

#include "platform/win32/wide_text.h"
#endif

namespace ordovan::testing {

namespace {

void put(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    using platform::win32::to_wide;
    _wputenv_s(to_wide(name).c_str(), to_wide(value.value_or("")).c_str());
#else
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

}  // namespace

ScopedEnvironment::~ScopedEnvironment() {
    for (const auto& [name, value] : std::views::reverse(saved_))
        put(name, value);
}

// Only the value from before the first change is put back: a variable set again meanwhile is not
// added back for a moment, while other threads may be reading the environment.
void ScopedEnvironment::remember(const std::string& name) {
    if (std::ranges::any_of(saved_, [&](const auto& entry) { return entry.first == name; })) return;
    saved_.emplace_back(name, platform::environment_variable(name));
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
    remember(name);
    put(name, value);
}

void ScopedEnvironment::set(const std::string& name, const std::filesystem::path& value) {
    set(name, platform::path_to_utf8(value));
}

void ScopedEnvironment::unset(const std::string& name) {
    remember(name);
    put(name, std::nullopt);
}

#ifdef _WIN32
namespace {

// Both stand-ins live under the real current user's hive.
const std::pair<HKEY, const wchar_t*> private_hives[] = {
    {HKEY_CURRENT_USER, L"\\user"},
    {HKEY_LOCAL_MACHINE, L"\\machine"},
};

}  // namespace

PrivateUserHive::PrivateUserHive()
    : name_(L"Software\\OrdovanTests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64())) {
    std::vector<HKEY> keys;
    for (const auto& [hive, suffix] : private_hives) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, (name_ + suffix).c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            throw std::runtime_error("no private registry hive for the test");
        }
        keys.push_back(key);
    }
    // Overridden only once every key exists: the user's hive names where they are.
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const LSTATUS overridden = RegOverridePredefKey(private_hives[index].first, keys[index]);
        RegCloseKey(keys[index]);
        if (overridden != ERROR_SUCCESS) {
            throw std::runtime_error("no private registry hive for the test");
        }
    }
}

PrivateUserHive::~PrivateUserHive() {
    for (const auto& [hive, suffix] : private_hives)
        RegOverridePredefKey(hive, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
}

void set_machine_registry_string(const std::wstring& key, const std::wstring& name,
                                 const std::wstring& value) {
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), REG_SZ, value.c_str(),
                        bytes) != ERROR_SUCCESS) {
        throw std::runtime_error("cannot set a value of the test's machine hive");
    }
}
#endif

IsolatedUserFolders::IsolatedUserFolders() {
    environment_.set("LOCALAPPDATA", local());
    environment_.set("APPDATA", roaming());
    environment_.set("ORDOVAN_REGISTRY_DIR", registry());
    environment_.set("HOME", root_ / "home");
    environment_.set("XDG_DATA_HOME", root_ / "home" / "data");
    environment_.set("XDG_CONFIG_HOME", root_ / "home" / "config");
    environment_.unset("ORDOVAN_ADDONS_DIR");
}

}  // namespace ordovan::testing
