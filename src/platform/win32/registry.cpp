#ifdef _WIN32
#include "platform/registry.h"

#include <windows.h>

#include <memory>
#include <system_error>
#include <type_traits>

#include "platform/win32/wide_text.h"

namespace ordovan::platform {

namespace {

std::string error_text(LSTATUS status) {
    return std::system_category().message(status);
}

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using OpenedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

std::expected<std::string, RegistryError> read_string(HKEY root, const std::wstring& key,
                                                      const std::wstring& name, REGSAM view) {
    HKEY raw_key = nullptr;
    LSTATUS status = RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &raw_key);
    const OpenedKey opened(raw_key);
    // RRF_RT_REG_SZ takes REG_EXPAND_SZ values too, with their variables expanded.
    while (status == ERROR_SUCCESS) {
        DWORD bytes = 0;
        status = RegGetValueW(opened.get(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                              &bytes);
        if (status != ERROR_SUCCESS) break;
        std::wstring value(bytes / sizeof(wchar_t), L'\0');
        status = RegGetValueW(opened.get(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr,
                              value.data(), &bytes);
        if (status == ERROR_MORE_DATA) {
            status = ERROR_SUCCESS;  // the value grew in between: once more
        } else if (status == ERROR_SUCCESS) {
            value.resize(bytes / sizeof(wchar_t));
            while (!value.empty() && value.back() == L'\0')
                value.pop_back();
            return win32::to_utf8(value);
        }
    }
    const auto kind = status == ERROR_FILE_NOT_FOUND ? RegistryError::Kind::missing
                                                     : RegistryError::Kind::unreadable;
    return std::unexpected(RegistryError{kind, error_text(status)});
}

}  // namespace

std::expected<std::string, RegistryError> read_registry_string(Hive hive, std::string_view key,
                                                               std::string_view value_name) {
    const std::wstring wide_key = win32::to_wide(key);
    const std::wstring wide_name = win32::to_wide(value_name);
    if (hive == Hive::current_user) {
        return read_string(HKEY_CURRENT_USER, wide_key, wide_name, 0);
    }
    // A 32-bit installer writes its machine-wide values into the registry's 32-bit view
    // (WOW6432Node), which a 64-bit program does not see unless it asks: read when the 64-bit
    // view has none.
    auto value = read_string(HKEY_LOCAL_MACHINE, wide_key, wide_name, KEY_WOW64_64KEY);
    if (value || value.error().kind != RegistryError::Kind::missing) return value;
    return read_string(HKEY_LOCAL_MACHINE, wide_key, wide_name, KEY_WOW64_32KEY);
}

std::expected<void, std::string> write_registry_string(std::string_view key,
                                                       std::string_view value_name,
                                                       std::string_view value) {
    HKEY raw_key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, win32::to_wide(key).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &raw_key, nullptr);
    if (status != ERROR_SUCCESS) return std::unexpected(error_text(status));
    const OpenedKey opened(raw_key);
    const std::wstring wide_value = win32::to_wide(value);
    const auto bytes = static_cast<DWORD>((wide_value.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(opened.get(), win32::to_wide(value_name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(wide_value.c_str()), bytes);
    if (status != ERROR_SUCCESS) return std::unexpected(error_text(status));
    return {};
}

}  // namespace ordovan::platform
#endif
