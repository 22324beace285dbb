/*
 * Finds the effective settings at load time and writes changes back to config.json and the
 * registry. load_config tries its sources in order and returns at the first that gives a usable
 * configuration, and both JSON sources pass through parse_app_config, so they obey the same rules.
 * Loading can also write, which makes the getters more than plain reads. Nothing is cached between
 * calls: each getter and setter starts from a fresh load.
 */
#include "config/app_config.h"

#include <array>
#include <system_error>

#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/registry.h"

namespace ordovan::config {

namespace fs = std::filesystem;
using platform::print_out;

namespace {

// Relative to the program's folder, in the order they are tried.
constexpr std::array first_launch_candidates{
    "config.json",
    "config/config.json",
    "resources/config.json",
    "resources/config/config.json",
};

// Language alone decides whether the registry counts as a source: without it the function gives
// nothing, even if NetworkMode is present. A missing NetworkMode is filled in as "standard".
std::optional<AppConfig> from_registry(const ConfigStores& stores) {
    using platform::Hive;
    auto language =
        platform::read_registry_string(Hive::current_user, stores.registry_key, "Language");
    if (!language) return std::nullopt;
    auto network_mode =
        platform::read_registry_string(Hive::current_user, stores.registry_key, "NetworkMode");
    return AppConfig{std::move(*language), network_mode.value_or("standard")};
}

// An unreadable file and an invalid one give the same empty result, so load_config moves on to its
// next source in both cases.
std::optional<AppConfig> read_config_file(const fs::path& path) {
    auto text = platform::read_utf8_file(path);
    if (!text) return std::nullopt;
    auto config = parse_app_config(*text);
    if (!config) return std::nullopt;
    return std::move(*config);
}

// The first existing candidate decides: when it cannot be read, later ones are not tried.
std::optional<AppConfig> from_first_launch_file(const ConfigStores& stores) {
    if (!stores.program_folder) return std::nullopt;
    for (const char* candidate : first_launch_candidates) {
        // The candidates are written with forward slashes; make_preferred turns them into the
        // platform's own separator, so "config/config.json" becomes "config\config.json" on
        // Windows.
        const fs::path path = *stores.program_folder / fs::path(candidate).make_preferred();
        std::error_code error;
        // The error_code overload does not throw for file system errors. A path that cannot be
        // examined counts as absent, and the next candidate is tried.
        if (!fs::exists(path, error)) continue;
        print_out("[Config] Config bundle trouvee: {}", platform::path_to_utf8(path));
        auto bytes = platform::read_utf8_file(path);
        if (!bytes) return std::nullopt;
        auto config = parse_app_config(*bytes);
        if (!config) return std::nullopt;
        print_out("[Config] Premier lancement - config bundle ({})", config->language);
        // The text is copied as it stands and not rebuilt from the parsed values, so config.json
        // keeps the bundle's layout. A failed copy is ignored: the settings still hold for this
        // run.
        if (prepare_settings_folder(stores.config_file)) {
            (void)platform::replace_file_atomically(stores.config_file, *bytes);
        }
        return std::move(*config);
    }
    return std::nullopt;
}

}  // namespace

// ui_state_path takes the parent of this path, so moving config.json moves ui_state.json with it.
fs::path config_path(const editions::EditionManifest& edition) {
    const fs::path base = platform::user_data_dir().value_or(fs::path("."));
    return base / platform::path_from_utf8(edition.appdata_subdir) / "config.json";
}

fs::path config_path() {
    return config_path(editions::current_edition());
}

ConfigStores config_stores() {
    // Filled by position, so the order must follow the fields of ConfigStores.
    return {config_path(), editions::current_edition().hkcu_key, platform::executable_folder()};
}

// Each field is read in two layers: an error for a value that cannot be read, then an empty
// optional for a missing one. `language` is required while `network_mode` is not: {"language":
// "en"} gives "en" and an empty mode, which get_network_mode reports as "standard".
std::expected<AppConfig, std::string> parse_app_config(std::string_view text) {
    auto document = platform::parse_json_strict(text);
    if (!document) return std::unexpected(document.error());
    if (auto object = platform::require_object(*document); !object) {
        return std::unexpected(object.error());
    }
    auto language = platform::read_string(*document, "language");
    if (!language) return std::unexpected(language.error());
    if (!*language) return std::unexpected("missing field `language`");
    auto network_mode = platform::read_string(*document, "network_mode");
    if (!network_mode) return std::unexpected(network_mode.error());
    return AppConfig{std::move(**language), network_mode->value_or("")};
}

// Writes the same two field names that parse_app_config reads; rename them in both places
// together.
std::expected<std::string, std::string> to_config_text(const AppConfig& config) {
    platform::Json json = platform::Json::object();
    json["language"] = config.language;
    json["network_mode"] = config.network_mode;
    return platform::to_pretty_json(json);
}

AppConfig load_config(const ConfigStores& stores) {
    if (auto config = from_registry(stores)) {
        // Written back so that config.json carries the values found in the registry. A failed
        // write does not stop the loaded settings from being returned.
        print_out("[Config] Loaded from registry: language={}", config->language);
        (void)save_config(stores, *config);
        return std::move(*config);
    }
    if (auto config = read_config_file(stores.config_file)) {
        print_out("[Config] Loaded language: {}", config->language);
        return std::move(*config);
    }
    if (auto config = from_first_launch_file(stores)) return std::move(*config);
    print_out("[Config] Aucun config.json, creation du defaut (fr)");
    // The defaults are saved too, so a later load normally finds them in a store and does not come
    // back here.
    AppConfig defaults;
    (void)save_config(stores, defaults);
    return defaults;
}

AppConfig load_config() {
    return load_config(config_stores());
}

// Splits the path into a base and one folder name: "data/app/config.json" gives "data" and "app",
// and "app/config.json" gives "." and "app". A bare file name has no folder to prepare and counts
// as success.
std::expected<void, std::string> prepare_settings_folder(const fs::path& file) {
    const fs::path folder = file.parent_path();
    if (folder.empty()) return {};
    const fs::path base = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
    auto prepared = platform::prepare_private_folder(base, folder.filename());
    if (!prepared) return std::unexpected(prepared.error());
    return {};
}

// The folder must be ready before the file is written, and the registry comes last: any earlier
// failure returns with the registry value untouched.
std::expected<void, std::string> save_config(const ConfigStores& stores, const AppConfig& config) {
    if (auto folder = prepare_settings_folder(stores.config_file); !folder) {
        return std::unexpected(
            fmt::format("Failed to create config directory: {}", folder.error()));
    }
    auto text = to_config_text(config);
    if (!text) return std::unexpected(fmt::format("Failed to serialize config: {}", text.error()));
    // Replaced as a whole, so a crash mid-write cannot cost the user their settings.
    if (auto written = platform::replace_file_atomically(stores.config_file, *text); !written) {
        return std::unexpected(fmt::format("Failed to write config: {}", written.error()));
    }
    // The registry copy is best effort: config.json already holds the settings.
    (void)platform::write_registry_string(stores.registry_key, "Language", config.language);
    print_out("[Config] Saved language: {}", config.language);
    return {};
}

std::string get_app_language(const ConfigStores& stores) {
    return load_config(stores).language;
}

std::expected<std::string, std::string> set_app_language(const ConfigStores& stores,
                                                         std::string_view language) {
    print_out("[Command] set_app_language: {}", language);
    // The whole configuration is loaded first, so that saving the new language carries the loaded
    // network mode along.
    AppConfig config = load_config(stores);
    config.language = std::string(language);
    if (auto saved = save_config(stores, config); !saved) return std::unexpected(saved.error());
    return std::string(language);
}

std::string get_network_mode(const ConfigStores& stores) {
    // Only the exact text "airgap" selects that mode. An empty value, another spelling or "Airgap"
    // is answered as "standard".
    return load_config(stores).network_mode == "airgap" ? "airgap" : "standard";
}

}  // namespace ordovan::config
