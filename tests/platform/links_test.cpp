#include "platform/links.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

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

// What a tool leaves read-only (the files of a zip or a git folder, a cache) goes with the tree,
// on Windows too, where such a file or folder refuses to be removed as it is. (A folder without
// the right to write keeps its files on POSIX, as it should.)
TEST(RemoveTree, ReadOnlyFilesGoToo) {
    TempDir dir;
    write_file(dir / "tree/objects/pack.idx", "x");
    write_file(dir / "tree/top.txt", "y");
    std::vector<fs::path> marked{dir / "tree/objects/pack.idx", dir / "tree/top.txt"};
#ifdef _WIN32
    marked.push_back(dir / "tree/objects");
#endif
    for (const fs::path& path : marked) {
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    const std::error_code removed = remove_tree(dir / "tree");
    EXPECT_FALSE(removed) << removed.message();
    EXPECT_FALSE(fs::exists(dir / "tree"));

    write_file(dir / "alone.txt", "z");
    fs::permissions(dir / "alone.txt", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(remove_tree(dir / "alone.txt"));
    EXPECT_FALSE(fs::exists(dir / "alone.txt"));
}

// Only the reparse points that stand for another name are links, never entered; a folder kept
// in the cloud (OneDrive's Files On-Demand), a deduplicated file and the like are emptied and
// removed as any.
TEST(RemoveTree, OnlyNameSurrogatesAreLinks) {
    const struct {
        const char* name;
        std::uint32_t tag;
        bool link;
    } cases[] = {
        {"symbolic link", 0xA000000C, true},
        {"junction", 0xA0000003, true},
        {"WSL symbolic link", 0xA000001D, true},
        {"cloud file", 0x9000001A, false},
        {"cloud folder (OneDrive)", 0x9000301A, false},
        {"deduplicated file", 0x80000013, false},
        {"app execution alias", 0x8000001B, false},
        {"a kind that could not be told (Wine's links)", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_link_reparse_tag(c.tag), c.link);
    }
}

}  // namespace
}  // namespace ordovan::platform
