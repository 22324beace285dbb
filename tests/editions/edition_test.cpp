#include "editions/edition.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "platform/diagnostics.h"
#include "platform/json.h"
#include "platform/printable_line.h"
#include "support/temp_dir.h"

namespace ordovan::editions {
namespace {

namespace fs = std::filesystem;
using platform::CapturedLines;
using testing::TempDir;
using testing::write_file;

constexpr std::string_view not_found_line =
    "[Edition] edition_manifest.json introuvable, fallback sur Ordovan par defaut";

TEST(LoadEdition, MissingManifestOrFolderFallsBack) {
    TempDir dir;
    for (const std::optional<fs::path>& folder :
         {std::optional(dir.path()), std::optional<fs::path>()}) {
        CapturedLines lines;
        EXPECT_EQ(load_edition(folder), default_edition());
        EXPECT_EQ(lines.error(), std::vector<std::string>{std::string(not_found_line)});
        EXPECT_TRUE(lines.output().empty());
    }
}

TEST(LoadEdition, MinimalManifestTakesTheKeyDefaults) {
    TempDir dir;
    write_file(dir / "edition_manifest.json",
               R"({"id": "amberlith", "display_name": "Amberlith"})");
    CapturedLines lines;

    const EditionManifest edition = load_edition(dir.path());

    EXPECT_EQ(edition.id, "amberlith");
    EXPECT_EQ(edition.family, "");
    EXPECT_EQ(edition.short_name, "");
    EXPECT_EQ(edition.appdata_subdir, "Ordovan");
    EXPECT_EQ(edition.backend_name, "ordovan_backend");
    EXPECT_EQ(edition.hkcu_key, "Software\\Ordovan");
    EXPECT_EQ(edition.install_dir, "Ordovan");
    EXPECT_EQ(edition.modules, std::nullopt);
    EXPECT_EQ(lines.output(),
              std::vector<std::string>{"[Edition] Profil charge : Amberlith (amberlith), sans "
                                       "liste de modules, menu natif non filtre"});
    EXPECT_TRUE(lines.error().empty());
}

TEST(LoadEdition, FullManifest) {
    TempDir dir;
    write_file(dir / "edition_manifest.json", R"({
        "id": "ekkaro", "display_name": "Ekkaro", "short_name": "Ek", "backend_name": "ekk_be",
        "appdata_subdir": "Ekkaro", "hkcu_key": "Software\\Ekkaro", "install_dir": "Ekk",
        "family": "vertical", "modules": ["ombrel", "plugins"], "modules_embarques": ["carte"],
        "unknown_key": {"ignored": true}})");
    CapturedLines lines;

    const EditionManifest edition = load_edition(dir.path());

    EXPECT_EQ(edition.backend_name, "ekk_be");
    EXPECT_EQ(edition.hkcu_key, "Software\\Ekkaro");
    EXPECT_EQ(edition.modules, (std::vector<std::string>{"ombrel", "plugins"}));
    EXPECT_EQ(edition.modules_embarques, std::vector<std::string>{"carte"});
    EXPECT_EQ(lines.output(),
              std::vector<std::string>{"[Edition] Profil charge : Ekkaro (ekkaro), 2 modules"});
}

TEST(LoadEdition, UnusableManifestsFallBackWithTheirLine) {
    struct Case {
        const char* name;
        std::string_view contents;
        std::string_view line_start;
    };
    const Case cases[] = {
        {"no display_name", R"({"id": "x"})", "[Edition] Parsing JSON echoue : missing field"},
        {"no id", R"({"display_name": "X"})", "[Edition] Parsing JSON echoue : missing field"},
        {"id twice", R"({"id": "a", "id": "b", "display_name": "X"})",
         "[Edition] Parsing JSON echoue : duplicate key `id`"},
        {"not JSON", "edition=ordovan", "[Edition] Parsing JSON echoue : "},
        {"empty", "", "[Edition] Parsing JSON echoue : "},
        {"array", R"([{"id": "x", "display_name": "X"}])",
         "[Edition] Parsing JSON echoue : expected a JSON object, found array"},
        {"family as number", R"({"id": "x", "display_name": "X", "family": 3})",
         "[Edition] Parsing JSON echoue : invalid type for `family`"},
        {"modules of numbers", R"({"id": "x", "display_name": "X", "modules": [1]})",
         "[Edition] Parsing JSON echoue : invalid type for `modules`"},
        {"short_name null", R"({"id": "x", "display_name": "X", "short_name": null})",
         "[Edition] Parsing JSON echoue : invalid type for `short_name`"},
        {"not UTF-8", "{\"id\": \"\xE9\", \"display_name\": \"X\"}", "[Edition] Lecture "},
    };
    // Refused on every system, so that a folder name that works on Linux works on Windows.
    constexpr std::string_view unsafe_folders[] = {
        "..",   ".",    "",        "a/b",        "/home/user", "C:\\x", "..\\..",
        "x:y",  "a*",   "a?b",     "a|b",        "<a>",        "a\"b",  "tab\tname",
        "CON",  "nul",  "Nul.txt", "aux.tar.gz", "prn",        "com1",  "COM9 .log",
        "lpt5", "COM¹", "conout$", "Ordovan.",   "Ordovan "};
    for (const std::string_view folder : unsafe_folders) {
        TempDir dir;
        write_file(
            dir / "edition_manifest.json",
            platform::Json{{"id", "x"}, {"display_name", "X"}, {"appdata_subdir", folder}}.dump());
        CapturedLines lines;
        EXPECT_EQ(load_edition(dir.path()), default_edition()) << folder;
        ASSERT_EQ(lines.error().size(), 1u) << folder;
        // As printed: the tab is written as an escape.
        EXPECT_EQ(lines.error()[0],
                  platform::printable_line(fmt::format(
                      "[Edition] Parsing JSON echoue : `appdata_subdir` is not one plain "
                      "folder name: \"{}\", fallback Ordovan",
                      folder)));
    }
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "edition_manifest.json", c.contents);
        CapturedLines lines;
        EXPECT_EQ(load_edition(dir.path()), default_edition()) << c.name;
        ASSERT_EQ(lines.error().size(), 1u) << c.name;
        EXPECT_TRUE(lines.error()[0].starts_with(c.line_start))
            << c.name << ": " << lines.error()[0];
        EXPECT_TRUE(lines.error()[0].ends_with("fallback Ordovan")) << lines.error()[0];
    }
}

TEST(LoadEdition, FolderNamesNearTheRefusedOnesAreKept) {
    for (const std::string_view folder :
         {"Ekkaro", "COM10", "Console", "LPT", "nul_x", "x.nul", "Ordovan 2", ".hidden", "é"}) {
        const auto edition = parse_edition_manifest(
            platform::Json{{"id", "x"}, {"display_name", "X"}, {"appdata_subdir", folder}}.dump());
        ASSERT_TRUE(edition.has_value()) << folder << ": " << edition.error();
        EXPECT_EQ(edition->appdata_subdir, folder);
    }
}

TEST(LoadEdition, FolderInPlaceOfTheManifestIsAReadFailure) {
    TempDir dir;
    fs::create_directory(dir / "edition_manifest.json");
    CapturedLines lines;
    EXPECT_EQ(load_edition(dir.path()).id, "ordovan");
    EXPECT_EQ(lines.error(), std::vector<std::string>{
                                 "[Edition] Lecture " + (dir / "edition_manifest.json").string() +
                                 " impossible : Is a directory, fallback Ordovan"});
}

TEST(LoadEdition, NullModuleListsCountAsAbsent) {
    auto edition = parse_edition_manifest(R"({"id": "x", "display_name": "X", "modules": null,
                                   "modules_embarques": null})");
    ASSERT_TRUE(edition.has_value()) << edition.error();
    EXPECT_EQ(edition->modules, std::nullopt);
    EXPECT_EQ(edition->modules_embarques, std::nullopt);
}

TEST(DefaultEdition, BuiltInValues) {
    const EditionManifest edition = default_edition();
    EXPECT_EQ(edition.id, "ordovan");
    EXPECT_EQ(edition.display_name, "Ordovan");
    EXPECT_EQ(edition.short_name, "Ordovan");
    EXPECT_EQ(edition.family, "generalist");
    EXPECT_EQ(edition.appdata_subdir, "Ordovan");
}

class ModuleEnabled : public ::testing::Test {
protected:
    std::vector<std::string> addons{"plugins"};
    int addon_lookups = 0;
    std::function<const std::vector<std::string>&()> addon_list = [this]() -> auto& {
        ++addon_lookups;
        return addons;
    };
    EditionManifest with_modules(std::optional<std::vector<std::string>> modules,
                                 std::optional<std::vector<std::string>> embedded = {}) {
        EditionManifest edition = default_edition();
        edition.modules = std::move(modules);
        edition.modules_embarques = std::move(embedded);
        return edition;
    }
};

TEST_F(ModuleEnabled, NoListEnablesEverythingWithoutAskingAddons) {
    EXPECT_TRUE(module_enabled(with_modules(std::nullopt), "anything_at_all", addon_list));
    EXPECT_EQ(addon_lookups, 0);
}

TEST_F(ModuleEnabled, ListedEmbeddedOrProvided) {
    const auto edition =
        with_modules(std::vector<std::string>{"ombrel"}, std::vector<std::string>{"carte"});
    EXPECT_TRUE(module_enabled(edition, "ombrel", addon_list));
    EXPECT_TRUE(module_enabled(edition, "carte", addon_list));
    EXPECT_EQ(addon_lookups, 0);
    EXPECT_TRUE(module_enabled(edition, "plugins", addon_list));
    EXPECT_FALSE(module_enabled(edition, "Ombrel", addon_list));
    EXPECT_FALSE(module_enabled(edition, "absent", addon_list));
}

TEST_F(ModuleEnabled, EmptyListEnablesOnlyEmbeddedAndAddons) {
    const auto edition = with_modules(std::vector<std::string>{});
    EXPECT_FALSE(module_enabled(edition, "ombrel", addon_list));
    EXPECT_TRUE(module_enabled(edition, "plugins", addon_list));
}

}  // namespace
}  // namespace ordovan::editions
