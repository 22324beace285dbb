// Listing the reference databases: which folder, which names, in which order.
#include "ombrel/databases.h"

#include <gtest/gtest.h>

#include "ombrel/discovery.h"
#include "ombrel/pins.h"
#include "ombrel_fixture.h"
#include "platform/paths.h"

namespace ordovan::ombrel::testing {
namespace {

std::string text(const fs::path& path) {
    return platform::path_to_utf8(path);
}

using Databases = OmbrelTest;

TEST_F(Databases, NamesTheConfiguredRootsDatabasesInByteOrder) {
    const fs::path folder = place("root") / "databases";
    for (const char* name : {"b.mrdb", "A.mrdb", "notes.txt", "base.MRDB", ".mrdb", "é.mrdb",
                             "archive.mrdb.bak", "z.mrdb"}) {
        make_file(folder / platform::path_from_utf8(name));
    }
    // The type of an entry plays no part.
    fs::create_directories(folder / "dossier.mrdb");
    ombrel_epingler(std::nullopt, text(place("root")));

    Json expected = Json::object();
    expected["dossier"] = text(folder);
    expected["bases"] = {"A.mrdb", "b.mrdb", "dossier.mrdb", "z.mrdb", "é.mrdb"};
    EXPECT_EQ(call("ombrel_bases").value, expected);
}

TEST_F(Databases, FallsBackToTheFolderBesideTheTool) {
    const fs::path tool_folder = place("tool");
    make_file(tool_folder / tool_file_name);
    make_file(tool_folder / "databases" / "reference.mrdb");
    environment().set("ORDOVAN_OMBREL_PATH", tool_folder / tool_file_name);
    // A root whose folder holds no database, or has no folder at all, gives way.
    make_file(place("root") / "databases" / "lisez-moi.txt");
    for (const fs::path& root : {place("root"), place("no-databases")}) {
        environment().set("OMBREL_HOME", root);
        const OmbrelBases bases = ombrel_bases();
        EXPECT_EQ(bases.dossier, text(tool_folder / "databases"));
        EXPECT_EQ(bases.bases, std::vector<std::string>{"reference.mrdb"});
    }
}

TEST_F(Databases, NoFolderNoDatabase) {
    EXPECT_EQ(call("ombrel_bases").value.dump(), R"({"dossier":null,"bases":[]})");
}

TEST(DatabaseName, TheExtensionIsExactlyMrdb) {
    EXPECT_TRUE(is_database_name("a.mrdb"));
    EXPECT_TRUE(is_database_name("..mrdb"));
    EXPECT_TRUE(is_database_name("a.b.mrdb"));
    EXPECT_FALSE(is_database_name(".mrdb"));
    EXPECT_FALSE(is_database_name("a.MRDB"));
    EXPECT_FALSE(is_database_name("amrdb"));
    EXPECT_FALSE(is_database_name("a.mrdb "));
}

}  // namespace
}  // namespace ordovan::ombrel::testing
