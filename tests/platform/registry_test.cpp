#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_environment.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using Kind = RegistryError::Kind;
using testing::IsolatedUserFolders;
using testing::read_file;
using testing::write_file;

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

    struct Case {
        const char* key;
        Kind kind;
    };
    const Case cases[] = {
        {"Software\\Absent", Kind::missing},
        {"Software\\Empty", Kind::missing},
        {"Software\\Damaged", Kind::unreadable},
        {"Software\\Typed", Kind::unreadable},
        {"Software\\Folder", Kind::unreadable},
        {"Software\\..\\Escape", Kind::unreadable},
        {"Software\\\\Double", Kind::unreadable},
    };
    for (const Case& c : cases) {
        auto value = read_registry_string(Hive::current_user, c.key, "Language");
        ASSERT_FALSE(value.has_value()) << c.key;
        EXPECT_EQ(value.error().kind, c.kind) << c.key << ": " << value.error().message;
    }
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
    EXPECT_EQ(read_registry_string(Hive::local_machine, "SOFTWARE\\Ordovan\\OMBREL\\Cli", "Path")
                  .value(),
              "  /opt/ombrel/bin  ");
    EXPECT_EQ(
        read_registry_string(Hive::current_user, "SOFTWARE\\Ordovan\\OMBREL\\Cli", "Path")
            .error()
            .kind,
        Kind::missing);
}

}  // namespace
}  // namespace ordovan::platform
