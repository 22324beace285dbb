#include "config/local_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "config/web_data.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace ordovan::config {
namespace {

namespace fs = std::filesystem;
using testing::IsolatedUserFolders;
using testing::write_file;

class LocalCache : public ::testing::Test {
protected:
    IsolatedUserFolders folders;
    fs::path cache = folders.local() / "Ordovan" / "cache";
};

TEST_F(LocalCache, CountsDirectFilesAndEmptiesEverything) {
    write_file(cache / "a.bin", std::string(10, 'a'));
    write_file(cache / "b.bin", std::string(20, 'b'));
    write_file(cache / "tiles" / "c.bin", std::string(100, 'c'));
#ifndef _WIN32  // creating a link takes a privilege on Windows
    fs::create_symlink(cache / "b.bin", cache / "link.bin");
#endif

    EXPECT_EQ(clear_local_cache("Ordovan").value(), 30u);
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_TRUE(fs::is_empty(cache));
}

// Pages' storage sits beside the cache and is not cache.
TEST_F(LocalCache, LeavesThePagesWebDataAlone) {
    const fs::path web_data = prepare_web_data_folder("Ordovan").value();
    EXPECT_EQ(web_data, folders.local() / "Ordovan" / "webview");
#ifndef _WIN32  // POSIX owner permissions
    EXPECT_EQ(fs::status(web_data).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    write_file(web_data / "Local Storage" / "leveldb" / "000003.log", "stored");
    write_file(cache / "a.bin", "cached");

    EXPECT_EQ(clear_local_cache("Ordovan").value(), 6u);
    EXPECT_EQ(testing::read_file(web_data / "Local Storage" / "leveldb" / "000003.log"), "stored");
}

TEST_F(LocalCache, NoCacheFolderAnswersZeroAndCreatesNothing) {
    EXPECT_EQ(clear_local_cache("Ordovan").value(), 0u);
    EXPECT_FALSE(fs::exists(folders.local() / "Ordovan"));
}

TEST_F(LocalCache, ADanglingLinkOrAPlainFileIsNoCacheFolder) {
    fs::create_directories(cache.parent_path());
#ifndef _WIN32  // creating a link takes a privilege on Windows
    fs::create_symlink(folders.local() / "nowhere", cache);
    EXPECT_EQ(clear_local_cache("Ordovan").value(), 0u);
    EXPECT_TRUE(fs::is_symlink(cache)) << "the link was replaced";
    EXPECT_FALSE(fs::exists(folders.local() / "nowhere"));
    fs::remove(cache);
#endif

    write_file(cache, "not a folder");
    EXPECT_EQ(clear_local_cache("Ordovan").error(), "Not a directory");
    EXPECT_TRUE(fs::is_regular_file(cache)) << "the file was removed";
}

TEST_F(LocalCache, NoLocalDataFolder) {
    for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"}) {
        folders.environment().unset(name);
    }
    EXPECT_EQ(clear_local_cache("Ordovan").error(), "LOCALAPPDATA introuvable");
}

// POSIX owner permissions; Windows has no such bits to take away.
#ifndef _WIN32
TEST_F(LocalCache, FailureToDeleteIsReported) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    write_file(cache / "locked" / "file", "x");
    fs::permissions(cache / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    auto cleared = clear_local_cache("Ordovan");
    fs::permissions(cache / "locked", fs::perms::owner_all);
    EXPECT_EQ(cleared.error(), "Permission denied");
}
#endif

}  // namespace
}  // namespace ordovan::config
