// The user's settings (language, network mode): their two stores, the first-launch file
// beside the program, and the rule that picks the effective values.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "editions/edition.h"

namespace ordovan::config {

struct AppConfig {
    std::string language = "fr";
    std::string network_mode = "standard";

    bool operator==(const AppConfig&) const = default;
};

// Where the settings of one edition live.
struct ConfigStores {
    std::filesystem::path config_file;                    // config.json in the user data folder
    std::string registry_key;                             // the current user's registry key
    std::optional<std::filesystem::path> program_folder;  // base of the first-launch files
};

// <user data folder or "."> / <appdata_subdir> / config.json
std::filesystem::path config_path(const editions::EditionManifest& edition);
std::filesystem::path config_path();

// The stores of this run's edition.
ConfigStores config_stores();

std::expected<AppConfig, std::string> parse_app_config(std::string_view text);
std::expected<std::string, std::string> to_config_text(const AppConfig& config);

// Registry, then config.json, then the first-launch file, then the defaults; never fails.
// May rewrite config.json and the registry value as it goes.
AppConfig load_config(const ConfigStores& stores);
AppConfig load_config();

// The folder of a settings file of the shell (config.json, ui_state.json): the shell's own,
// prepared owner-only (see private_folder.h); or why it cannot be used.
std::expected<void, std::string> prepare_settings_folder(const std::filesystem::path& file);

// Writes config.json, then (best effort) the registry value Language.
std::expected<void, std::string> save_config(const ConfigStores& stores, const AppConfig& config);

// Bodies of the page commands.
std::string get_app_language(const ConfigStores& stores);
std::expected<std::string, std::string> set_app_language(const ConfigStores& stores,
                                                         std::string_view language);
std::string get_network_mode(const ConfigStores& stores);

}  // namespace ordovan::config
