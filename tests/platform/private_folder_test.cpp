#include "platform/private_folder.h"

#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/temp_dir.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(PrivateFolder, CreatedWithTheMissingBase) {
    TempDir dir;
    const auto folder =
        prepare_private_folder(dir / "data" / "local", fs::path("Ordovan") / "logs");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, dir / "data" / "local" / "Ordovan" / "logs");
    EXPECT_TRUE(fs::is_directory(*folder));
#ifndef _WIN32
    for (const fs::path& made :
         {dir / "data", dir / "data" / "local", dir / "data" / "local" / "Ordovan", *folder}) {
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    }
#endif
}

TEST(PrivateFolder, APlainFileInTheWayIsRefused) {
    TempDir dir;
    testing::write_file(dir / "Ordovan", "not a folder");
    EXPECT_FALSE(prepare_private_folder(dir.path(), fs::path("Ordovan") / "logs"));
}

#ifndef _WIN32
// Owners other than the user: the tests run as root, who may give files away.
constexpr uid_t stranger = 4242;

fs::perms mode_of(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::all;
}

TEST(PrivateFolder, ExistingFoldersOfTheUserAreTightenedThoseOfOthersRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user takes root";
    struct Case {
        std::string name;
        std::function<void(const fs::path& data)> plant;
        // The other user's entry, when there is one: refused and left as it was.
        fs::path strangers;
    };
    const std::vector<Case> cases = {
        {"the user's folders open to all",
         [](const fs::path& data) {
             fs::create_directories(data / "Ordovan" / "logs");
             fs::permissions(data / "Ordovan", fs::perms(0755));
             fs::permissions(data / "Ordovan" / "logs", fs::perms(0777));
         },
         {}},
        {"the application's folder of another user",
         [](const fs::path& data) {
             fs::create_directories(data / "Ordovan");
             fs::permissions(data / "Ordovan", fs::perms(0777));
             ASSERT_EQ(::chown((data / "Ordovan").c_str(), stranger, stranger), 0);
         },
         "Ordovan"},
        {"the logs folder of another user",
         [](const fs::path& data) {
             fs::create_directories(data / "Ordovan" / "logs");
             ASSERT_EQ(::chown((data / "Ordovan" / "logs").c_str(), stranger, stranger), 0);
         },
         fs::path("Ordovan") / "logs"},
        {"a link of another user to a folder of the user",
         [](const fs::path& data) {
             fs::create_directories(data / "elsewhere");
             fs::permissions(data / "elsewhere", fs::perms(0755));
             fs::create_directory_symlink(data / "elsewhere", data / "Ordovan");
             ASSERT_EQ(::lchown((data / "Ordovan").c_str(), stranger, stranger), 0);
         },
         "Ordovan"},
        {"a link of the user's own",
         [](const fs::path& data) {
             fs::create_directories(data / "elsewhere");
             fs::permissions(data / "elsewhere", fs::perms(0755));
             fs::create_directory_symlink(data / "elsewhere", data / "Ordovan");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path data = dir / "local";
        fs::create_directories(data);
        c.plant(data);
        const fs::perms before =
            c.strangers.empty() ? fs::perms::none : mode_of(data / c.strangers);

        const auto folder = prepare_private_folder(data, fs::path("Ordovan") / "logs");

        if (!c.strangers.empty()) {
            ASSERT_FALSE(folder);
            EXPECT_NE(folder.error().find("belongs to another user (uid 4242)"), std::string::npos)
                << folder.error();
            EXPECT_EQ(mode_of(data / c.strangers), before) << "the other user's entry was changed";
            if (fs::exists(data / "elsewhere")) {
                EXPECT_EQ(mode_of(data / "elsewhere"), fs::perms(0755)) << "followed the link";
            }
        } else {
            ASSERT_TRUE(folder) << folder.error();
            EXPECT_EQ(fs::status(data / "Ordovan").permissions() & fs::perms::all, fs::perms(0700));
            EXPECT_EQ(mode_of(*folder), fs::perms(0700));
        }
    }
}
#endif

}  // namespace
}  // namespace ordovan::platform
