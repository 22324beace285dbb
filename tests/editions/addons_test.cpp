#include "editions/addons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/diagnostics.h"
#include "support/scoped_environment.h"

namespace ordovan::editions {
namespace {

namespace fs = std::filesystem;
using platform::CapturedLines;
using testing::IsolatedUserFolders;
using testing::TempDir;
using testing::write_file;

class AddonsRoot : public ::testing::Test {
protected:
    IsolatedUserFolders folders;
    TempDir program;
    fs::path user_root() { return folders.local() / "Ordovan" / "complements"; }
    fs::path program_root() { return program / "complements"; }
};

TEST_F(AddonsRoot, ConfiguredFolderIsTheOnlyCandidate) {
    fs::create_directories(user_root());
    folders.environment().set("ORDOVAN_ADDONS_DIR", folders.root() / "does-not-exist");
    EXPECT_EQ(addons_root("Ordovan", program.path()), std::nullopt);

    fs::create_directories(folders.root() / "configured");
    folders.environment().set("ORDOVAN_ADDONS_DIR", folders.root() / "configured");
    EXPECT_EQ(addons_root("Ordovan", program.path()), folders.root() / "configured");
}

TEST_F(AddonsRoot, UserFolderThenProgramFolder) {
    EXPECT_EQ(addons_root("Ordovan", program.path()), std::nullopt);

    fs::create_directories(program_root());
    EXPECT_EQ(addons_root("Ordovan", program.path()), program_root());

    fs::create_directories(user_root());
    EXPECT_EQ(addons_root("Ordovan", program.path()), user_root());

    for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"}) {
        folders.environment().unset(name);
    }
    fs::create_directories(folders.roaming() / "Ordovan" / "complements");
    EXPECT_EQ(addons_root("Ordovan", program.path()),
              folders.roaming() / "Ordovan" / "complements");
}

TEST_F(AddonsRoot, AnUnknownProgramFolderReadsAsTheCurrentOne) {
    const fs::path before = fs::current_path();
    fs::create_directories(program_root());
    fs::current_path(program.path());
    const auto root = addons_root("Ordovan", ".");
    fs::current_path(before);
    EXPECT_EQ(root, fs::path(".") / "complements");
}

TEST_F(AddonsRoot, PlainFileIsNotARoot) {
    write_file(program_root(), "not a folder");
    EXPECT_EQ(addons_root("Ordovan", program.path()), std::nullopt);
}

TEST(ReadAddonModules, DistinctNamesFromGoodDeclarationsOnly) {
    TempDir root;
    // Discovery order is the system's listing order; each add-on is checked on its own.
    write_file(root / "alpha" / "addon.json", R"({"provides": ["plugins", "ombrel"]})");
    write_file(root / "beta" / "addon.json", R"({"provides": ["plugins", 7, "carte"]})");
    write_file(root / "broken" / "addon.json", "{ provides: nope");
    write_file(root / "twice" / "addon.json", R"({"provides": [], "provides": ["x"]})");
    write_file(root / "latin1" / "addon.json", "{\"provides\": [\"\xE9\"]}");
    write_file(root / "wrong_shape" / "addon.json", R"({"provides": "plugins"})");
    write_file(root / "array" / "addon.json", R"(["plugins"])");
    write_file(root / "no_provides" / "addon.json", R"({"name": "x"})");
    fs::create_directories(root / "empty_folder");
    fs::create_directories(root / "folder_declaration" / "addon.json");
    write_file(root / "plain_file", "not an add-on");
    CapturedLines lines;

    std::vector<std::string> modules = read_addon_modules(root.path());

    std::ranges::sort(modules);
    EXPECT_EQ(modules, (std::vector<std::string>{"carte", "ombrel", "plugins"}));
    auto errors = lines.error();
    std::ranges::sort(errors);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(errors[0].starts_with("[Complements] " + (root / "broken" / "addon.json").string() +
                                      " invalide : "));
    EXPECT_TRUE(errors[1].starts_with("[Complements] " + (root / "latin1" / "addon.json").string() +
                                      " illisible : "));
    EXPECT_EQ(errors[2], "[Complements] " + (root / "twice" / "addon.json").string() +
                             " invalide : duplicate key `provides`");
    ASSERT_EQ(lines.output().size(), 1u);
    EXPECT_TRUE(lines.output()[0].starts_with("[Complements] modules ouverts : "));
}

TEST(ReadAddonModules, OrderOfDiscoveryAndTheJoinedLine) {
    TempDir root;
    write_file(root / "only" / "addon.json", R"({"provides": ["plugins", "ombrel", "plugins"]})");
    CapturedLines lines;
    EXPECT_EQ(read_addon_modules(root.path()), (std::vector<std::string>{"plugins", "ombrel"}));
    EXPECT_EQ(lines.output(),
              std::vector<std::string>{"[Complements] modules ouverts : plugins, ombrel"});
}

TEST(ReadAddonModules, NothingFoundPrintsNothing) {
    TempDir root;
    fs::create_directories(root / "empty");
    CapturedLines lines;
    EXPECT_TRUE(read_addon_modules(root.path()).empty());
    EXPECT_TRUE(lines.output().empty());
    EXPECT_TRUE(lines.error().empty());
}

TEST(ReadAddonModules, UnlistableRootIsReported) {
    TempDir dir;
    CapturedLines lines;
    EXPECT_TRUE(read_addon_modules(dir / "gone").empty());
    EXPECT_EQ(lines.error(), std::vector<std::string>{
                                 "[Complements] racine illisible : No such file or directory"});
}

}  // namespace
}  // namespace ordovan::editions
