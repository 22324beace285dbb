// The installed edition: its manifest beside the executable, the built-in fallback and the
// module test.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan::editions {

struct EditionManifest {
    std::string id;
    std::string display_name;
    std::string short_name;
    std::string backend_name = "ordovan_backend";
    std::string appdata_subdir = "Ordovan";
    std::string hkcu_key = "Software\\Ordovan";
    std::string install_dir = "Ordovan";
    std::string family;
    std::optional<std::vector<std::string>> modules;
    std::optional<std::vector<std::string>> modules_embarques;

    bool operator==(const EditionManifest&) const = default;
};

EditionManifest default_edition();

// Reads the manifest's JSON text; the error is the JSON reader's text.
std::expected<EditionManifest, std::string> parse_edition_manifest(std::string_view text);

// Loads "edition_manifest.json" from the program's folder, falling back to the built-in
// edition (after one line on standard error) when it is missing or unusable.
EditionManifest load_edition(const std::optional<std::filesystem::path>& program_folder);

// The same without a word, for what must come before any output (the instance claim).
EditionManifest read_edition_quietly(const std::optional<std::filesystem::path>& program_folder);

// The edition of this run, loaded from beside the executable on first use.
const EditionManifest& current_edition();

// Whether the edition offers the module: no module list means every module; otherwise the
// module must be listed, embedded, or provided by an add-on. `addon_modules` is asked only
// when the edition's own lists do not decide.
bool module_enabled(const EditionManifest& edition, std::string_view name,
                    const std::function<const std::vector<std::string>&()>& addon_modules);

// The same question for this run's edition and add-ons.
bool module_enabled(std::string_view name);

}  // namespace ordovan::editions
