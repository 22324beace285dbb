// The fs group of the page interface, through the dispatch a page's call takes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "platform/base64.h"
#include "shell/file_handoff.h"
#include "support/command_caller.h"
#include "support/folder_link.h"
#include "support/recording_shell.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace ordovan::commands::page_api {
namespace {

namespace fs = std::filesystem;
using platform::Json;
using shell::DocumentId;
using shell::FileHandoff;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Used both as the origin of the page that calls readFile and as the origin given when the bytes
// are taken.
constexpr std::string_view backend = "http://localhost:8001";

// Splits an answer into the two sides of an expected: the payload of a failed call is plain error
// text and is kept as it is, while that of a successful one is parsed as JSON.
std::expected<Json, std::string> outcome(const testing::CommandAnswer& answer) {
    if (!answer.ok) return std::unexpected(answer.payload);
    return Json::parse(answer.payload);
}

// GoogleTest builds a new fixture for each test, so no files and no held bytes carry over from one
// test to the next.
class FileSystemGroup : public ::testing::Test {
protected:
    std::expected<Json, std::string> call(std::string_view method, const Json& arguments) {
        return outcome(caller.call_page(fmt::format("fs.{}", method), arguments.dump()));
    }
    std::string at(std::string_view name) const { return (dir / name).string(); }

    // readFile as a page gets it: handed over, then fetched by that page.
    std::expected<std::string, std::string> read_file_bytes(const Json& arguments) {
        // The document has to exist before the call, since its id travels with the call and the
        // same id is used to admit the fetch.
        const DocumentId page = handoff->document_started();
        auto address = outcome(caller.call_page(
            "fs.readFile", arguments.dump(), {.origin = std::string(backend), .document = page}));
        // A refused read has no address to fetch, so its error goes back to the test directly.
        if (!address) return std::unexpected(address.error());
        // The address for an empty name is the bare prefix; cutting it off the returned address
        // leaves the name the hand-over knows the bytes by.
        const std::string prefix = shell::handed_file_url("");
        const std::string url = address->get<std::string>();
        EXPECT_TRUE(url.starts_with(prefix)) << url;
        const std::string name = url.substr(prefix.size());
        // Admission comes before taking, as two steps of one fetch. If nothing is handed over, the
        // fallback text takes the place of the bytes and fails the comparison in the test.
        EXPECT_TRUE(handoff->admit(name, page));
        return handoff->take(name, backend).value_or("not handed over");
    }

    TempDir dir;
    // The 8 is the limit in bytes: the 6 bytes of the round trip fit, the 9 of the oversized file
    // do not. It is declared before the caller because members are initialized in declaration
    // order and the caller is built from it.
    std::shared_ptr<FileHandoff> handoff =
        std::make_shared<FileHandoff>(std::chrono::seconds(30), 8);
    testing::RecordingShell shell;
    testing::CommandCaller caller{shell, handoff};
};

TEST_F(FileSystemGroup, TextAndBytesRoundTrip) {
    // The length is given because the content starts with a zero byte: built from the literal
    // alone, the string would be empty. FF and FE never occur in UTF-8, so these bytes could not
    // pass as text.
    const std::string bytes("\0\x01\xFF\xFEzz", 6);
    ASSERT_TRUE(
        call("writeFile", {{"path", at("data.bin")}, {"data", platform::base64_encode(bytes)}}));
    // Read from disk without the interface, so that a matching mistake in writing and reading
    // cannot hide.
    EXPECT_EQ(read_file(dir / "data.bin"), bytes);
    EXPECT_EQ(read_file_bytes({{"path", at("data.bin")}}), bytes);

    ASSERT_TRUE(call("writeTextFile", {{"path", at("note.txt")}, {"contents", "δ¹³C ‰"}}));
    EXPECT_EQ(call("readTextFile", {{"path", at("note.txt")}}), Json("δ¹³C ‰"));
    // Writing again replaces the whole content.
    ASSERT_TRUE(call("writeTextFile", {{"path", at("note.txt")}, {"contents", "x"}}));
    EXPECT_EQ(read_file(dir / "note.txt"), "x");
}

TEST_F(FileSystemGroup, FailuresCarryTheSystemMessageAndThePath) {
    write_file(dir / "latin1.txt", "caf\xE9");
    // The inner folder makes a removal without recursive fail as not empty.
    fs::create_directories(dir / "folder/inner");
    write_file(dir / "plain", "x");
    const std::string missing = at("missing");
    struct Case {
        std::string_view method;
        Json arguments;
        std::string error;
    };
    // All cases share one directory and run in order, so each relies on the refusals before it
    // having changed nothing. Copy and rename name the source path in their errors, not the
    // destination.
    const Case cases[] = {
        {"readTextFile",
         {{"path", at("folder")}},
         "failed to read '" + at("folder") + "': Is a directory"},
        {"readTextFile",
         {{"path", at("latin1.txt")}},
         "failed to read '" + at("latin1.txt") + "': stream did not contain valid UTF-8"},
        {"writeTextFile",
         {{"path", at("missing/x.txt")}, {"contents", ""}},
         "failed to write '" + at("missing/x.txt") + "': No such file or directory"},
        {"readDir",
         {{"path", missing}},
         "failed to list '" + missing + "': No such file or directory"},
        {"mkdir",
         {{"path", at("a/b")}},
         "failed to create '" + at("a/b") + "': No such file or directory"},
        {"mkdir", {{"path", at("folder")}}, "failed to create '" + at("folder") + "': File exists"},
        {"removeDir",
         {{"path", at("folder")}},
         "failed to remove '" + at("folder") + "': Directory not empty"},
        {"removeDir",
         {{"path", at("plain")}},
         "failed to remove '" + at("plain") + "': not a folder"},
        {"removeFile",
         {{"path", at("folder")}},
         "failed to remove '" + at("folder") + "': is a folder"},
        {"removeFile",
         {{"path", missing}},
         "failed to remove '" + missing + "': No such file or directory"},
        {"copyFile",
         {{"from", missing}, {"to", at("copy")}},
         "failed to copy '" + missing + "': No such file or directory"},
        {"rename",
         {{"from", missing}, {"to", at("renamed")}},
         "failed to rename '" + missing + "': No such file or directory"},
        {"rename", {{"from", at("plain")}}, "command fs.rename missing required key to"},
        {"mkdir",
         {{"path", at("n")}, {"recursive", "yes"}},
         "invalid args `recursive` for command `fs.mkdir`: invalid type: string \"yes\", expected "
         "a boolean"},
        {"writeFile",
         {{"path", at("n")}, {"data", "not base64!"}},
         "fs.writeFile: data is not base64"},
        {"chmod",
         {{"path", at("plain")}},
         "fs.chmod is not a method of the shell's page interface"},
    };
    for (const Case& c : cases) {
        // Comparing with an unexpected value also fails when the call succeeds.
        EXPECT_EQ(call(c.method, c.arguments), std::unexpected(c.error))
            << c.method << " " << c.arguments;
    }
    write_file(dir / "nine-bytes", "123456789");
    // These go through read_file_bytes, since a successful readFile answers with an address
    // instead of the content.
    const Case read_cases[] = {
        {"readFile",
         {{"path", missing}},
         "failed to read '" + missing + "': No such file or directory"},
        {"readFile", {{"path", "/dev/zero"}}, "failed to read '/dev/zero': not a regular file"},
        {"readFile", Json::object(), "command fs.readFile missing required key path"},
        // The hand-over of this fixture holds 8 bytes: the size is checked before the read.
        {"readFile",
         {{"path", at("nine-bytes")}},
         "fs.readFile failed: 0 bytes read earlier are still being read or waiting to be fetched; "
         "9 more would pass the limit of 8 bytes"},
    };
    for (const Case& c : read_cases) {
        EXPECT_EQ(read_file_bytes(c.arguments), std::unexpected(c.error)) << c.arguments;
        // A refused read must not leave its bytes counted: the last case expects 0 bytes held, and
        // 0 + 9 is what passes the limit of 8.
        EXPECT_EQ(handoff->held(), 0u) << c.arguments;
    }
    EXPECT_TRUE(fs::exists(dir / "folder/inner")) << "a refused removal removed something";
}

TEST_F(FileSystemGroup, FoldersAreListedCreatedAndRemoved) {
#ifndef _WIN32  // creating a link takes a privilege on Windows
    write_file(dir / "b.txt", "b");
    fs::create_directory(dir / "a-folder");
    fs::create_symlink(dir / "b.txt", dir / "c-link");
    // JSON arrays compare in order, so the entries must come sorted by name although b.txt was
    // created first. The link reports the kind of its target, a file, and is marked as a link
    // besides.
    EXPECT_EQ(call("readDir", {{"path", dir.path().string()}}), Json::parse(R"([
                {"name": "a-folder", "isDirectory": true, "isFile": false, "isSymlink": false},
                {"name": "b.txt", "isDirectory": false, "isFile": true, "isSymlink": false},
                {"name": "c-link", "isDirectory": false, "isFile": true, "isSymlink": true}])"));

    // Entries whose names are not UTF-8 cannot reach the page; the rest are still listed.
    write_file(dir / "caf\xE9", "latin-1 name");
    fs::create_symlink(dir / "nowhere", dir / "d-dangling");
    const auto listed = call("readDir", {{"path", dir.path().string()}});
    ASSERT_TRUE(listed);
    // The directory now has five entries; the one with the latin-1 name is left out and the
    // listing still succeeds.
    ASSERT_EQ(listed->size(), 4u);
    // With its target gone, the link is neither a folder nor a file.
    EXPECT_EQ(listed->back(), Json::parse(R"(
        {"name": "d-dangling", "isDirectory": false, "isFile": false, "isSymlink": true})"));
#endif

    // Recursive creates the missing parents x and x/y as well; without it, a missing parent is an
    // error.
    ASSERT_TRUE(call("mkdir", {{"path", at("x/y/z")}, {"recursive", true}}));
    write_file(dir / "x/y/z/file", "1");
    ASSERT_TRUE(call("removeDir", {{"path", at("x")}, {"recursive", true}}));
    EXPECT_FALSE(fs::exists(dir / "x"));
    // Without the recursive key, mkdir and removeDir still work when the parent exists and the
    // folder is empty.
    ASSERT_TRUE(call("mkdir", {{"path", at("empty")}}));
    ASSERT_TRUE(call("removeDir", {{"path", at("empty")}}));
    EXPECT_FALSE(fs::exists(dir / "empty"));
}

// A link to a folder elsewhere is listed as a link, and whatever removes it removes the link
// alone.
TEST_F(FileSystemGroup, LinksToFoldersAreRemovedAsLinks) {
    write_file(dir / "outside/kept.txt", "kept");
    fs::create_directories(dir / "x/y");
    const std::string link = at("x/y/link");
    // Wine is asked about first, so no link is attempted there.
    if (testing::running_under_wine() || !testing::make_folder_link(dir / "outside", link)) {
        GTEST_SKIP() << "no link this system can tell and remove (Wine); see RemoveTree.*";
    }
    EXPECT_EQ(call("readDir", {{"path", at("x/y")}}), Json::parse(R"([
        {"name": "link", "isDirectory": true, "isFile": false, "isSymlink": true}])"));
    // The link is refused as not a folder with either value, and has to survive both rounds for
    // the removeFile below.
    for (const bool recursive : {false, true}) {
        EXPECT_EQ(call("removeDir", {{"path", link}, {"recursive", recursive}}),
                  std::unexpected("failed to remove '" + link + "': not a folder"));
    }
    // removeFile accepts the link although it leads to a folder, while it refuses a real folder.
    ASSERT_TRUE(call("removeFile", {{"path", link}}));
    EXPECT_EQ(call("exists", {{"path", link}}), Json(false));

    // Linked again because removeFile took the first one away. This time the recursive removal of
    // x meets the link two levels down and must not descend through it.
    ASSERT_TRUE(testing::make_folder_link(dir / "outside", link));
    ASSERT_TRUE(call("removeDir", {{"path", at("x")}, {"recursive", true}}));
    EXPECT_EQ(call("exists", {{"path", at("x")}}), Json(false));
    // The file behind the link is what would be lost if either removal had followed it.
    EXPECT_EQ(read_file(dir / "outside/kept.txt"), "kept");
}

TEST_F(FileSystemGroup, CopyRenameRemoveAndExistence) {
    write_file(dir / "source", "content");
    write_file(dir / "target", "old");
    // The target already exists, so this also shows that a copy replaces the old content.
    ASSERT_TRUE(call("copyFile", {{"from", at("source")}, {"to", at("target")}}));
    EXPECT_EQ(read_file(dir / "target"), "content");
    ASSERT_TRUE(call("rename", {{"from", at("target")}, {"to", at("moved")}}));
    // Both names are checked: a rename that only copied would leave the old one behind.
    EXPECT_EQ(call("exists", {{"path", at("target")}}), Json(false));
    EXPECT_EQ(call("exists", {{"path", at("moved")}}), Json(true));
    ASSERT_TRUE(call("removeFile", {{"path", at("moved")}}));
    EXPECT_EQ(call("exists", {{"path", at("moved")}}), Json(false));
#ifndef _WIN32  // creating a link takes a privilege on Windows
    // A link whose target is gone still exists as a link, and is removed as one.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    // The answer concerns the link itself; following it to the missing target would give false.
    EXPECT_EQ(call("exists", {{"path", at("dangling")}}), Json(true));
    ASSERT_TRUE(call("removeFile", {{"path", at("dangling")}}));
    // fs::exists follows links and would say false even if the dangling link were still there, so
    // is_symlink is asked instead.
    EXPECT_FALSE(fs::is_symlink(dir / "dangling"));
#endif
}

}  // namespace
}  // namespace ordovan::commands::page_api
