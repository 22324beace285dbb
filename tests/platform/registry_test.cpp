#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/scoped_environment.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using Kind = RegistryError::Kind;
using testing::IsolatedUserFolders;
using testing::read_file;
using testing::write_file;

struct KeyCase {
    const char* key;
    Kind kind;
};

// Reading "Language" under each key fails, as the case says.
void expect_failures(std::span<const KeyCase> cases) {
    for (const KeyCase& c : cases) {
        auto value = read_registry_string(Hive::current_user, c.key, "Language");
        ASSERT_FALSE(value.has_value()) << c.key;
        EXPECT_EQ(value.error().kind, c.kind) << c.key << ": " << value.error().message;
    }
}

#ifdef _WIN32
// The real registry, in a private hive of the test's own.
class WindowsRegistry : public ::testing::Test {
protected:
    IsolatedUserFolders folders;

    static void set_value(const wchar_t* key, const wchar_t* name, DWORD type, const void* data,
                          DWORD bytes) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, type, data, bytes), ERROR_SUCCESS);
    }
};

TEST_F(WindowsRegistry, WriteThenReadKeepsOtherValues) {
    ASSERT_TRUE(write_registry_string("Software\\Ordovan", "Language", "fr").has_value());
    ASSERT_TRUE(write_registry_string("Software\\Ordovan", "Dossier", "C:\\Données").has_value());
    ASSERT_TRUE(write_registry_string("Software\\Ordovan", "Language", "en").has_value());
    EXPECT_EQ(read_registry_string(Hive::current_user, "Software\\Ordovan", "Language").value(),
              "en");
    EXPECT_EQ(read_registry_string(Hive::current_user, "Software\\Ordovan", "Dossier").value(),
              "C:\\Données");
}

TEST_F(WindowsRegistry, MissingIsToldApartFromUnreadable) {
    const DWORD number = 12;
    set_value(L"Software\\Typed", L"Language", REG_DWORD, &number, sizeof number);
    const wchar_t empty_text[] = L"";
    set_value(L"Software\\Empty", L"Other", REG_SZ, empty_text, sizeof empty_text);
    const KeyCase cases[] = {
        {"Software\\Absent", Kind::missing},
        {"Software\\Empty", Kind::missing},
        {"Software\\Typed", Kind::unreadable},
    };
    expect_failures(cases);
}

TEST_F(WindowsRegistry, ExpandableStringsAreReadExpanded) {
    folders.environment().set("ORDOVAN_TEST_FOLDER", std::string("C:\\Labo"));
    const wchar_t text[] = L"%ORDOVAN_TEST_FOLDER%\\ombrel.exe";
    set_value(L"Software\\Ordovan", L"Path", REG_EXPAND_SZ, text, sizeof text);
    EXPECT_EQ(read_registry_string(Hive::current_user, "Software\\Ordovan", "Path").value(),
              "C:\\Labo\\ombrel.exe");
}
#else
// The stand-in: one JSON file per key under the roaming data folder.
class RegistryStore : public ::testing::Test {
protected:
    IsolatedUserFolders folders;
    fs::path user_key_file(const std::string& relative) {
        return folders.registry() / "HKEY_CURRENT_USER" / relative;
    }
};

TEST_F(RegistryStore, WriteThenReadKeepsOtherValues) {
    ASSERT_TRUE(write_registry_string("Software\\Ordovan", "Language", "fr").has_value());
    ASSERT_TRUE(write_registry_string("Software\\Ordovan", "NetworkMode", "airgap").has_value());
    ASSERT_TRUE(write_registry_string("Software\\Ordovan", "Language", "en").has_value());

    EXPECT_EQ(read_registry_string(Hive::current_user, "Software\\Ordovan", "Language").value(),
              "en");
    EXPECT_EQ(read_registry_string(Hive::current_user, "Software\\Ordovan", "NetworkMode").value(),
              "airgap");
    EXPECT_EQ(read_file(user_key_file("Software/Ordovan.json")),
              "{\n  \"Language\": \"en\",\n  \"NetworkMode\": \"airgap\"\n}");
}

TEST_F(RegistryStore, MissingIsToldApartFromUnreadable) {
    write_file(user_key_file("Software/Damaged.json"), "{ not json");
    write_file(user_key_file("Software/Typed.json"), R"({"Language": 12})");
    write_file(user_key_file("Software/Empty.json"), "{}");
    fs::create_directories(user_key_file("Software/Folder.json"));

    const KeyCase cases[] = {
        {"Software\\Absent", Kind::missing},      {"Software\\Empty", Kind::missing},
        {"Software\\Damaged", Kind::unreadable},  {"Software\\Typed", Kind::unreadable},
        {"Software\\Folder", Kind::unreadable},   {"Software\\..\\Escape", Kind::unreadable},
        {"Software\\\\Double", Kind::unreadable},
    };
    expect_failures(cases);
}

TEST_F(RegistryStore, DamagedKeyIsNotOverwritten) {
    write_file(user_key_file("Software/Ordovan.json"), "[1, 2]");
    EXPECT_FALSE(write_registry_string("Software\\Ordovan", "Language", "fr").has_value());
    EXPECT_EQ(read_file(user_key_file("Software/Ordovan.json")), "[1, 2]");
}

TEST_F(RegistryStore, KeyNamesCannotLeaveTheHive) {
    for (const char* key : {"..\\outside", "Software\\..", "a/b", ""}) {
        EXPECT_FALSE(write_registry_string(key, "Language", "fr").has_value()) << key;
    }
    EXPECT_FALSE(fs::exists(folders.registry() / "outside.json"));
}

TEST_F(RegistryStore, MachineHiveIsReadFromItsOwnFolder) {
    write_file(folders.registry() / "HKEY_LOCAL_MACHINE/SOFTWARE/Ordovan/OMBREL/Cli.json",
               R"({"Path": "  /opt/ombrel/bin  "})");
    EXPECT_EQ(
        read_registry_string(Hive::local_machine, "SOFTWARE\\Ordovan\\OMBREL\\Cli", "Path").value(),
        "  /opt/ombrel/bin  ");
    EXPECT_EQ(read_registry_string(Hive::current_user, "SOFTWARE\\Ordovan\\OMBREL\\Cli", "Path")
                  .error()
                  .kind,
              Kind::missing);
}
#endif

}  // namespace
}  // namespace ordovan::platform
