#include "editions/addons.h"

#include <algorithm>
#include <system_error>

#include <fmt/ranges.h>

#include "editions/edition.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"

namespace ordovan::editions {

namespace fs = std::filesystem;

namespace {

bool is_existing_directory(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

void add_provided_modules(const platform::Json& declaration, std::vector<std::string>& modules) {
    if (!declaration.is_object()) return;
    const auto provides = declaration.find("provides");
    if (provides == declaration.end() || !provides->is_array()) return;
    for (const auto& name : *provides) {
        if (!name.is_string()) continue;
        const auto& text = name.get_ref<const std::string&>();
        if (std::ranges::find(modules, text) == modules.end()) modules.push_back(text);
    }
}

}  // namespace

std::optional<fs::path> addons_root(std::string_view appdata_subdir,
                                    const fs::path& program_folder) {
    if (auto configured = platform::environment_variable("ORDOVAN_ADDONS_DIR")) {
        fs::path root = platform::path_from_utf8(*configured);
        if (is_existing_directory(root)) return root;
        return std::nullopt;
    }
    if (auto user_data = platform::user_data_dir()) {
        fs::path candidate = *user_data / platform::path_from_utf8(appdata_subdir) / "complements";
        if (is_existing_directory(candidate)) return candidate;
    }
    fs::path candidate = program_folder / "complements";
    if (is_existing_directory(candidate)) return candidate;
    return std::nullopt;
}

// A declaration lists a few module names; anything near this size is not one.
constexpr std::uint64_t addon_declaration_limit = std::uint64_t{1} << 20;

std::vector<std::string> read_addon_modules(const fs::path& root) {
    std::vector<std::string> modules;
    std::error_code error;
    fs::directory_iterator entries(root, error);
    if (error) {
        platform::print_err("[Complements] racine illisible : {}", error.message());
        return modules;
    }
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) break;
        const fs::path declaration = entries->path() / "addon.json";
        std::error_code ignored;
        if (!fs::is_regular_file(declaration, ignored)) continue;
        const std::string shown = platform::path_to_utf8(declaration);
        // Read as a page's file is: a pipe or a huge file put there cannot hold up start-up.
        auto text = platform::read_regular_utf8_file(declaration, addon_declaration_limit);
        if (!text) {
            platform::print_err("[Complements] {} illisible : {}", shown, text.error());
            continue;
        }
        auto document = platform::parse_json_strict(*text);
        if (!document) {
            platform::print_err("[Complements] {} invalide : {}", shown, document.error());
            continue;
        }
        add_provided_modules(*document, modules);
    }
    if (!modules.empty()) {
        platform::print_out("[Complements] modules ouverts : {}", fmt::join(modules, ", "));
    }
    return modules;
}

const std::vector<std::string>& addon_modules() {
    static const std::vector<std::string> modules = [] {
        // "." stands for a program folder that cannot be found, as for every file beside the
        // program.
        auto root = addons_root(current_edition().appdata_subdir, platform::executable_dir());
        return root ? read_addon_modules(*root) : std::vector<std::string>{};
    }();
    return modules;
}

}  // namespace ordovan::editions
