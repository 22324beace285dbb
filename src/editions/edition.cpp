#include "editions/edition.h"

#include <algorithm>
#include <system_error>

#include "editions/addons.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/portable_names.h"

namespace ordovan::editions {

namespace fs = std::filesystem;
using platform::Json;
using platform::NullMeans;

EditionManifest default_edition() {
    EditionManifest edition;
    edition.id = "ordovan";
    edition.display_name = "Ordovan";
    edition.short_name = "Ordovan";
    edition.family = "generalist";
    return edition;
}

namespace {

// Reads one string member into `field`, keeping its default when the key is missing.
std::expected<void, std::string> read_text_field(const Json& object, std::string_view key,
                                                 std::string& field) {
    auto value = platform::read_string(object, key);
    if (!value) return std::unexpected(value.error());
    if (*value) field = std::move(**value);
    return {};
}

std::expected<void, std::string> read_required_field(const Json& object, std::string_view key,
                                                     std::string& field) {
    if (!object.contains(key)) return std::unexpected(fmt::format("missing field `{}`", key));
    return read_text_field(object, key, field);
}

std::expected<void, std::string> read_list_field(const Json& object, std::string_view key,
                                                 std::optional<std::vector<std::string>>& field) {
    auto value = platform::read_string_list(object, key, NullMeans::absent);
    if (!value) return std::unexpected(value.error());
    field = std::move(*value);
    return {};
}

// The user's folders are joined with it, and the cache under it is deleted: only one plain
// folder name keeps that inside them. The rule is Windows' on every system, so that an edition
// that works on Linux works on Windows: there a trailing dot or space is dropped ("." and ".."
// among them) and a device name opens the device.
bool is_plain_folder_name(std::string_view name) {
    return !name.empty() && !name.ends_with('.') && !name.ends_with(' ') &&
           std::ranges::none_of(name, platform::forbidden_in_windows_names) &&
           !platform::names_a_windows_device(name);
}

}  // namespace

std::expected<EditionManifest, std::string> parse_edition_manifest(std::string_view text) {
    auto document = platform::parse_json_strict(text);
    if (!document) return std::unexpected(document.error());
    if (auto object = platform::require_object(*document); !object) {
        return std::unexpected(object.error());
    }
    EditionManifest edition;
    for (auto read : {
             read_required_field(*document, "id", edition.id),
             read_required_field(*document, "display_name", edition.display_name),
             read_text_field(*document, "short_name", edition.short_name),
             read_text_field(*document, "backend_name", edition.backend_name),
             read_text_field(*document, "appdata_subdir", edition.appdata_subdir),
             read_text_field(*document, "hkcu_key", edition.hkcu_key),
             read_text_field(*document, "install_dir", edition.install_dir),
             read_text_field(*document, "family", edition.family),
             read_list_field(*document, "modules", edition.modules),
             read_list_field(*document, "modules_embarques", edition.modules_embarques),
         }) {
        if (!read) return std::unexpected(read.error());
    }
    if (!is_plain_folder_name(edition.appdata_subdir)) {
        return std::unexpected(fmt::format("`appdata_subdir` is not one plain folder name: \"{}\"",
                                           edition.appdata_subdir));
    }
    return edition;
}

EditionManifest load_edition(const std::optional<fs::path>& program_folder) {
    std::error_code error;
    const fs::path path = program_folder.value_or(fs::path()) / "edition_manifest.json";
    if (!program_folder || !fs::exists(path, error)) {
        platform::print_err(
            "[Edition] edition_manifest.json introuvable, fallback sur Ordovan par defaut");
        return default_edition();
    }
    auto text = platform::read_utf8_file(path);
    if (!text) {
        platform::print_err("[Edition] Lecture {} impossible : {}, fallback Ordovan",
                            platform::path_to_utf8(path), text.error());
        return default_edition();
    }
    auto edition = parse_edition_manifest(*text);
    if (!edition) {
        platform::print_err("[Edition] Parsing JSON echoue : {}, fallback Ordovan",
                            edition.error());
        return default_edition();
    }
    const std::string summary = edition->modules
                                    ? fmt::format("{} modules", edition->modules->size())
                                    : std::string("sans liste de modules, menu natif non filtre");
    platform::print_out("[Edition] Profil charge : {} ({}), {}", edition->display_name, edition->id,
                        summary);
    return std::move(*edition);
}

EditionManifest read_edition_quietly(const std::optional<fs::path>& program_folder) {
    if (!program_folder) return default_edition();
    auto text = platform::read_utf8_file(*program_folder / "edition_manifest.json");
    if (!text) return default_edition();
    return parse_edition_manifest(*text).value_or(default_edition());
}

const EditionManifest& current_edition() {
    static const EditionManifest edition = load_edition(platform::executable_folder());
    return edition;
}

bool module_enabled(const EditionManifest& edition, std::string_view name,
                    const std::function<const std::vector<std::string>&()>& addon_modules) {
    auto names = [&](const std::optional<std::vector<std::string>>& list) {
        return list && std::ranges::find(*list, name) != list->end();
    };
    if (!edition.modules) return true;
    if (names(edition.modules) || names(edition.modules_embarques)) return true;
    const std::vector<std::string>& from_addons = addon_modules();
    return std::ranges::find(from_addons, name) != from_addons.end();
}

bool module_enabled(std::string_view name) {
    return module_enabled(current_edition(), name,
                          []() -> const std::vector<std::string>& { return addon_modules(); });
}

}  // namespace ordovan::editions
