// The folder that bytes pass through on their way to their target.
#include "platform/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;

TEST(ScratchFolder, OwnedAloneAndGoneWithWhatItHolds) {
    testing::TempDir temp;
    testing::ScopedEnvironment environment;
    // Must come before the first create call, which looks up the temporary folder through this
    // variable.
    environment.set(testing::temp_folder_variable, temp.path());
    auto made = ScratchFolder::create();
    ASSERT_TRUE(made) << made.error();
    auto other = ScratchFolder::create();
    ASSERT_TRUE(other) << other.error();
    // Held in optionals so that the test can end each owner's life at a chosen point and look at
    // the disk in between.
    std::optional<ScratchFolder> first(std::move(*made));
    std::optional<ScratchFolder> second(std::move(*other));
    EXPECT_NE(first->path(), second->path());
    // Canonical forms are compared because the same folder may be spelled differently, for
    // instance through a symbolic link.
    EXPECT_EQ(fs::canonical(first->path().parent_path()), fs::canonical(temp.path()));
#ifndef _WIN32
    // Read, write and search for the owner, nothing for group or others; the mask drops special
    // bits such as set-group-ID.
    EXPECT_EQ(fs::status(first->path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    const fs::path kept = first->path();
    const fs::path replaced = second->path();
    testing::write_file(kept / "bytes", "on their way");
    // The folder moves with its owner; the one it left removes nothing, the one it replaces
    // goes.
    *second = std::move(*first);
    // Destroys the moved-from owner, which must leave the folder alone now that second holds it.
    first.reset();
    EXPECT_TRUE(fs::exists(kept / "bytes"));
    EXPECT_FALSE(fs::exists(replaced));
    // The last owner goes, and the folder with it, although it still contains a file.
    second.reset();
    EXPECT_FALSE(fs::exists(kept));
}

TEST(ScratchFolder, NoneWithoutATemporaryFolder) {
    testing::TempDir temp;
    testing::ScopedEnvironment environment;
    // Names a path that was never created, so creation must report an error instead of making the
    // parent folder.
    environment.set(testing::temp_folder_variable, temp / "missing");
    const auto folder = ScratchFolder::create();
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "no usable temporary folder");
}

}  // namespace
}  // namespace ordovan::platform
