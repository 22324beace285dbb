#include "platform/links.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/folder_link.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using testing::make_folder_link;
using testing::read_file;
using testing::running_under_wine;
using testing::TempDir;
using testing::write_file;

// A link to a folder outside, inside the tree or as the tree itself, goes as a link: what it
// leads to stays.
TEST(RemoveTree, LinksAreRemovedNeverFollowed) {
    TempDir dir;
    write_file(dir / "outside/kept.txt", "kept");
    write_file(dir / "tree/inner/file.txt", "x");
    const fs::path inside = dir / "tree/inner/link";
    const fs::path alone = dir / "link";
    for (const fs::path& link : {inside, alone}) {
        const bool linked = make_folder_link(dir / "outside", link);
#ifdef _WIN32
        if (!linked) GTEST_SKIP() << "this system makes neither junctions nor symbolic links";
#endif
        ASSERT_TRUE(linked) << link;
    }
    // Wine shows a link of the host as a reparse point without its kind, and cannot remove it.
    const bool wine = running_under_wine();
    if (!wine) {
        EXPECT_TRUE(is_link(inside));
        std::error_code error;
        EXPECT_TRUE(fs::is_symlink(link_status(alone, error)));
    }
    for (const fs::path& other :
         {dir / "tree", dir / "outside", dir / "outside/kept.txt", dir / "missing"}) {
        EXPECT_FALSE(is_link(other)) << other;
    }

    const std::error_code tree_removed = remove_tree(dir / "tree");
    const std::error_code link_removed = remove_tree(alone);

    EXPECT_EQ(read_file(dir / "outside/kept.txt"), "kept");
    if (wine) {
        for (const fs::path& link : {inside, alone})
            testing::remove_folder_link(link);
        GTEST_SKIP() << "under Wine only the links' target is checked";
    }
    EXPECT_FALSE(tree_removed) << tree_removed.message();
    EXPECT_FALSE(link_removed) << link_removed.message();
    for (const fs::path& gone : {dir / "tree", alone}) {
        std::error_code error;
        EXPECT_FALSE(fs::exists(link_status(gone, error))) << gone;
    }
    EXPECT_FALSE(remove_tree(dir / "missing"));
}

}  // namespace
}  // namespace ordovan::platform
