// The registry stand-in: each key is one JSON file of name -> string under a hive folder.
// ORDOVAN_REGISTRY_DIR, when set, holds both hives; otherwise the current user's hive lives
// under the roaming data folder and the machine's under /etc/ordovan/registry.
#include "platform/registry.h"

#include <cerrno>
#include <optional>
#include <ranges>
#include <system_error>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/private_folder.h"

namespace ordovan::platform {

namespace fs = std::filesystem;

namespace {

std::expected<fs::path, std::string> hive_root(Hive hive) {
    const char* hive_name = hive == Hive::current_user ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
    if (auto dir = environment_variable("ORDOVAN_REGISTRY_DIR"); dir && !dir->empty()) {
        return path_from_utf8(*dir) / hive_name;
    }
    if (hive == Hive::local_machine) return fs::path("/etc/ordovan/registry");
    if (auto roaming = roaming_app_data_dir()) return *roaming / "ordovan-registry";
    return std::unexpected("no user data folder for the registry store");
}

// A key maps to a path below the hive; components that could leave it are refused.
std::expected<fs::path, std::string> key_file(Hive hive, std::string_view key) {
    if (key.empty()) return std::unexpected("invalid registry key name");
    auto root = hive_root(hive);
    if (!root) return root;
    fs::path file = *root;
    auto components = key | std::views::split('\\');
    for (auto it = components.begin(); it != components.end(); ++it) {
        const std::string_view part((*it).begin(), (*it).end());
        const bool unsafe = part.empty() || part == "." || part == ".." ||
                            part.find('/') != std::string_view::npos ||
                            part.find('\0') != std::string_view::npos;
        if (unsafe) return std::unexpected("invalid registry key name");
        if (std::next(it) == components.end()) {
            file /= path_from_utf8(std::string(part) + ".json");
        } else {
            file /= path_from_utf8(part);
        }
    }
    return file;
}

// The key's values; nothing when the key does not exist.
std::expected<std::optional<Json>, RegistryError> read_key(const fs::path& file) {
    std::error_code error;
    const auto status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    auto text = read_utf8_file(file);
    if (!text) return std::unexpected(RegistryError{RegistryError::Kind::unreadable, text.error()});
    auto values = parse_json_strict(*text);
    if (!values) {
        return std::unexpected(RegistryError{RegistryError::Kind::unreadable, values.error()});
    }
    if (auto object = require_object(*values); !object) {
        return std::unexpected(RegistryError{RegistryError::Kind::unreadable, object.error()});
    }
    return std::move(*values);
}

}  // namespace

std::expected<std::string, RegistryError> read_registry_string(Hive hive, std::string_view key,
                                                               std::string_view value_name) {
    auto file = key_file(hive, key);
    if (!file) return std::unexpected(RegistryError{RegistryError::Kind::unreadable, file.error()});
    auto values = read_key(*file);
    if (!values) return std::unexpected(values.error());
    if (!*values) {
        return std::unexpected(RegistryError{RegistryError::Kind::missing, "key not found"});
    }
    auto value = read_string(**values, value_name);
    if (!value)
        return std::unexpected(RegistryError{RegistryError::Kind::unreadable, value.error()});
    if (!*value) {
        return std::unexpected(RegistryError{RegistryError::Kind::missing, "value not found"});
    }
    return std::move(**value);
}

std::expected<void, std::string> write_registry_string(std::string_view key,
                                                       std::string_view value_name,
                                                       std::string_view value) {
    auto root = hive_root(Hive::current_user);
    if (!root) return std::unexpected(root.error());
    auto file = key_file(Hive::current_user, key);
    if (!file) return std::unexpected(file.error());
    // A damaged key file is left alone rather than replaced by one holding a single value.
    auto values = read_key(*file);
    if (!values) return std::unexpected(values.error().message);
    Json updated = values->value_or(Json::object());
    updated[std::string(value_name)] = std::string(value);
    auto text = to_pretty_json(updated);
    if (!text) return std::unexpected(text.error());
    // The hive's folder and the key's are the shell's own.
    const fs::path base = root->parent_path();
    auto folder = prepare_private_folder(base, file->parent_path().lexically_relative(base));
    if (!folder) return std::unexpected(folder.error());
    return replace_file_atomically(*file, *text);
}

}  // namespace ordovan::platform
