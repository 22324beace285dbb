#include "config/app_config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/diagnostics.h"
#include "platform/registry.h"
#include "support/scoped_environment.h"

namespace ordovan::config {
namespace {

namespace fs = std::filesystem;
using platform::CapturedLines;
using platform::Hive;
using testing::IsolatedUserFolders;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr std::string_view key = "Software\\Ordovan";
constexpr std::string_view default_file =
    "{\n  \"language\": \"fr\",\n  \"network_mode\": \"standard\"\n}";

class LoadConfig : public ::testing::Test {
protected:
    IsolatedUserFolders folders;
    TempDir program;
    ConfigStores stores{folders.local() / "Ordovan" / "config.json", std::string(key),
                        program.path()};

    std::optional<std::string> registry_language() {
        auto value = platform::read_registry_string(Hive::current_user, key, "Language");
        if (!value) return std::nullopt;
        return *value;
    }
    void set_registry(std::string_view name, std::string_view value) {
        ASSERT_TRUE(platform::write_registry_string(key, name, value).has_value());
    }
};

TEST_F(LoadConfig, NothingStoredGivesAndWritesTheDefaults) {
    CapturedLines lines;
    EXPECT_EQ(load_config(stores), (AppConfig{"fr", "standard"}));
    EXPECT_EQ(read_file(stores.config_file), default_file);
    EXPECT_EQ(registry_language(), "fr");
    EXPECT_EQ(lines.output(),
              (std::vector<std::string>{"[Config] Aucun config.json, creation du defaut (fr)",
                                        "[Config] Saved language: fr"}));
}

TEST_F(LoadConfig, RegistryWinsAndRewritesTheFile) {
    set_registry("Language", "en");
    write_file(stores.config_file, R"({"language": "fr", "network_mode": "airgap"})");
    CapturedLines lines;

    EXPECT_EQ(load_config(stores), (AppConfig{"en", "standard"}));
    EXPECT_EQ(read_file(stores.config_file),
              "{\n  \"language\": \"en\",\n  \"network_mode\": \"standard\"\n}");
    EXPECT_EQ(lines.output(),
              (std::vector<std::string>{"[Config] Loaded from registry: language=en",
                                        "[Config] Saved language: en"}));
}

TEST_F(LoadConfig, RegistryNetworkModeIsTaken) {
    set_registry("Language", "fr");
    set_registry("NetworkMode", "airgap");
    EXPECT_EQ(load_config(stores), (AppConfig{"fr", "airgap"}));
}

TEST_F(LoadConfig, KeyWithoutLanguageFallsToTheFile) {
    set_registry("NetworkMode", "airgap");
    write_file(stores.config_file, R"({"language": "en", "network_mode": "standard"})");
    CapturedLines lines;
    EXPECT_EQ(load_config(stores), (AppConfig{"en", "standard"}));
    EXPECT_EQ(lines.output(), std::vector<std::string>{"[Config] Loaded language: en"});
}

TEST_F(LoadConfig, UserFileForms) {
    struct Case {
        const char* name;
        std::string_view contents;
        std::optional<AppConfig> loaded;  // nothing: the file is skipped
    };
    const Case cases[] = {
        {"full", R"({"language": "en", "network_mode": "airgap"})", AppConfig{"en", "airgap"}},
        {"no network_mode", R"({"language": "en"})", AppConfig{"en", ""}},
        {"unknown key", R"({"language": "en", "theme": "dark"})", AppConfig{"en", ""}},
        {"no language", R"({"network_mode": "airgap"})", std::nullopt},
        {"language twice", R"({"language": "en", "language": "fr"})", std::nullopt},
        {"language null", R"({"language": null})", std::nullopt},
        {"language number", R"({"language": 1})", std::nullopt},
        {"network_mode number", R"({"language": "en", "network_mode": 1})", std::nullopt},
        {"array", R"(["en"])", std::nullopt},
        {"not JSON", "language=en", std::nullopt},
        {"empty", "", std::nullopt},
        {"not UTF-8", "{\"language\": \"\xE9\"}", std::nullopt},
    };
    for (const Case& c : cases) {
        IsolatedUserFolders isolated;
        TempDir no_program;
        const ConfigStores case_stores{isolated.local() / "Ordovan" / "config.json",
                                       std::string(key), no_program.path()};
        write_file(case_stores.config_file, c.contents);
        CapturedLines lines;
        EXPECT_EQ(load_config(case_stores), c.loaded.value_or(AppConfig{})) << c.name;
        if (c.loaded) {
            EXPECT_EQ(lines.output().front(), "[Config] Loaded language: " + c.loaded->language);
        } else {
            EXPECT_EQ(lines.output().front(), "[Config] Aucun config.json, creation du defaut (fr)")
                << c.name;
            EXPECT_EQ(read_file(case_stores.config_file), default_file) << c.name;
        }
    }
}

TEST_F(LoadConfig, FolderInPlaceOfTheFileGivesDefaultsWithoutLosingIt) {
    fs::create_directories(stores.config_file / "keep");
    EXPECT_EQ(load_config(stores), AppConfig{});
    EXPECT_TRUE(fs::is_directory(stores.config_file / "keep"));
}

TEST_F(LoadConfig, FirstLaunchFileIsCopiedAndUsed) {
    const std::string bundled = R"({"language": "en", "network_mode": "airgap", "x": 1})";
    write_file(program / "resources" / "config" / "config.json", bundled);
    CapturedLines lines;

    EXPECT_EQ(load_config(stores), (AppConfig{"en", "airgap"}));
    EXPECT_EQ(read_file(stores.config_file), bundled);
    EXPECT_EQ(registry_language(), std::nullopt);
    EXPECT_EQ(lines.output(), (std::vector<std::string>{
                                  "[Config] Config bundle trouvee: " +
                                      (program / "resources" / "config" / "config.json").string(),
                                  "[Config] Premier lancement - config bundle (en)"}));
}

TEST_F(LoadConfig, FirstExistingCandidateDecidesEvenWhenInvalid) {
    write_file(program / "config.json", "not json");
    write_file(program / "resources" / "config.json", R"({"language": "en"})");
    CapturedLines lines;

    EXPECT_EQ(load_config(stores), AppConfig{});
    EXPECT_EQ(
        lines.output(),
        (std::vector<std::string>{
            "[Config] Config bundle trouvee: " + (program / "config.json").string(),
            "[Config] Aucun config.json, creation du defaut (fr)", "[Config] Saved language: fr"}));
}

TEST_F(LoadConfig, CandidateOrder) {
    write_file(program / "config" / "config.json", R"({"language": "en"})");
    write_file(program / "resources" / "config.json", R"({"language": "de"})");
    EXPECT_EQ(load_config(stores).language, "en");
}

TEST_F(LoadConfig, ValidUserFileBeatsTheFirstLaunchFile) {
    write_file(stores.config_file, R"({"language": "en", "network_mode": "standard"})");
    write_file(program / "config.json", R"({"language": "de"})");
    EXPECT_EQ(load_config(stores).language, "en");
}

TEST(ConfigPath, LocalThenRoamingThenCurrentFolder) {
    IsolatedUserFolders folders;
    editions::EditionManifest edition = editions::default_edition();
    edition.appdata_subdir = "Amberlith";
    EXPECT_EQ(config_path(edition), folders.local() / "Amberlith" / "config.json");

    folders.environment().unset("LOCALAPPDATA");
    folders.environment().unset("XDG_DATA_HOME");
    folders.environment().unset("HOME");
    EXPECT_EQ(config_path(edition), folders.roaming() / "Amberlith" / "config.json");

    folders.environment().unset("APPDATA");
    folders.environment().unset("XDG_CONFIG_HOME");
    EXPECT_EQ(config_path(edition), fs::path(".") / "Amberlith" / "config.json");
}

class SaveConfig : public LoadConfig {};

TEST_F(SaveConfig, Errors) {
    write_file(folders.local() / "blocker", "a file where a folder should be");
    const ConfigStores under_a_file{folders.local() / "blocker" / "config.json", std::string(key),
                                    std::nullopt};
    EXPECT_TRUE(save_config(under_a_file, AppConfig{})
                    .error()
                    .starts_with("Failed to create config directory: "));

    fs::create_directories(stores.config_file);
    EXPECT_TRUE(save_config(stores, AppConfig{}).error().starts_with("Failed to write config: "));

    EXPECT_TRUE(save_config(stores, AppConfig{"\xFF", "standard"})
                    .error()
                    .starts_with("Failed to serialize config: "));
}

TEST_F(SaveConfig, RegistryFailureIsSilent) {
    write_file(folders.registry() / "HKEY_CURRENT_USER" / "Software" / "Ordovan.json", "[]");
    CapturedLines lines;
    EXPECT_TRUE(save_config(stores, AppConfig{"en", "standard"}).has_value());
    EXPECT_EQ(lines.output(), std::vector<std::string>{"[Config] Saved language: en"});
}

TEST_F(LoadConfig, LanguageCommands) {
    CapturedLines lines;
    EXPECT_EQ(set_app_language(stores, " Klingon ").value(), " Klingon ");
    EXPECT_EQ(get_app_language(stores), " Klingon ");
    EXPECT_EQ(lines.output().front(), "[Command] set_app_language:  Klingon ");

    fs::remove(stores.config_file);
    fs::create_directories(stores.config_file);
    EXPECT_TRUE(set_app_language(stores, "en").error().starts_with("Failed to write config: "));
}

TEST_F(LoadConfig, NetworkModeCommandReportsOnlyAirgapOrStandard) {
    struct Case {
        std::string_view stored, reported;
    };
    for (const Case& c : {Case{"airgap", "airgap"}, Case{"standard", "standard"},
                          Case{"", "standard"}, Case{"AIRGAP", "standard"}}) {
        write_file(stores.config_file,
                   fmt::format(R"({{"language": "fr", "network_mode": "{}"}})", c.stored));
        EXPECT_EQ(get_network_mode(stores), c.reported) << c.stored;
    }
}

}  // namespace
}  // namespace ordovan::config
