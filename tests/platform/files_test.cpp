#include "platform/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "support/temp_dir.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Whether a process the shell starts would get the file too.
bool inherited(std::FILE* file) {
#ifdef _WIN32
    DWORD flags = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return GetHandleInformation(handle, &flags) && (flags & HANDLE_FLAG_INHERIT) != 0;
#else
    return (::fcntl(fileno(file), F_GETFD) & FD_CLOEXEC) == 0;
#endif
}

TEST(Utf8, ValidAndInvalidSequences) {
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9t\xC3\xA9", true},  // été
        {"\xE2\x9C\x93", true},       // check mark
        {"\xF0\x9F\x98\x80", true},   // emoji, 4 bytes
        {"\xC3", false},              // cut short
        {"\x80", false},              // lone continuation byte
        {"\xC0\xAF", false},          // overlong slash
        {"\xED\xA0\x80", false},      // UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xFF", false},
        {"ok\xE2\x9C", false},  // truncated at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

TEST(ReadFile, BytesTextAndErrors) {
    TempDir dir;
    write_file(dir / "latin1.txt", "caf\xE9");
    write_file(dir / "utf8.txt", "caf\xC3\xA9");
    fs::create_directory(dir / "folder");

    EXPECT_EQ(read_file_bytes(dir / "latin1.txt").value(), "caf\xE9");
    EXPECT_EQ(read_utf8_file(dir / "utf8.txt").value(), "caf\xC3\xA9");
    EXPECT_EQ(read_utf8_file(dir / "latin1.txt").error(), "stream did not contain valid UTF-8");
    EXPECT_EQ(read_file_bytes(dir / "missing").error(), "No such file or directory");
    EXPECT_EQ(read_file_bytes(dir / "folder").error(), "Is a directory");
}

TEST(ReadRegularFile, OnlyRegularFilesUpToTheLimit) {
    TempDir dir;
    write_file(dir / "ten.txt", "0123456789");
    write_file(dir / "latin1.txt", "caf\xE9");
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        std::uint64_t limit;
        std::expected<std::string, std::string> bytes;
    };
    std::vector<Case> cases = {
        {dir / "ten.txt", 10, "0123456789"},
        {dir / "ten.txt", 9, std::unexpected("the file is larger than the limit of 9 bytes")},
        {dir / "folder", 100, std::unexpected("Is a directory")},
        {dir / "missing", 100, std::unexpected("No such file or directory")},
    };
#ifndef _WIN32
    // Nobody ever writes into the pipe: opening it must not wait for a writer.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    cases.push_back({dir / "pipe", 100, std::unexpected("not a regular file")});
    cases.push_back({"/dev/zero", 100, std::unexpected("not a regular file")});
#endif
    for (const Case& c : cases)
        EXPECT_EQ(read_regular_file(c.path, c.limit), c.bytes) << c.path;
    EXPECT_EQ(read_regular_utf8_file(dir / "latin1.txt", 100).error(),
              "stream did not contain valid UTF-8");
}

TEST(OpenFile, NeverInheritedAndLinksRefusedWhereAsked) {
    TempDir dir;
    File file = open_file(dir / "own.txt", "wb");
    ASSERT_TRUE(file);
    EXPECT_FALSE(inherited(file.get()));
    File log = open_file_without_links(dir / "boot.log", false);
    ASSERT_TRUE(log);
    EXPECT_FALSE(inherited(log.get()));
#ifndef _WIN32
    // Created owner-only, and an older one readable by others made so.
    write_file(dir / "old.log", "old");
    fs::permissions(dir / "old.log", fs::perms(0644));
    for (const char* name : {"boot.log", "old.log"}) {
        ASSERT_TRUE(open_file_without_links(dir / name, false));
        EXPECT_EQ(fs::status(dir / name).permissions() & fs::perms::all, fs::perms(0600)) << name;
    }
#endif

    write_file(dir / "target", "kept");
    std::error_code no_link;
    fs::create_symlink(dir / "target", dir / "planted", no_link);
    if (no_link) GTEST_SKIP() << "creating a link takes a privilege here";
    EXPECT_FALSE(open_file_without_links(dir / "planted", false));
    EXPECT_FALSE(open_file_without_links(dir / "planted", true));
    EXPECT_EQ(read_file(dir / "target"), "kept");
}

#ifdef _WIN32
// A file that Windows or the user marked hidden or system is written over in place, as any file:
// created anew, Windows would refuse it.
TEST(OpenFile, HiddenAndSystemFilesAreWrittenOver) {
    TempDir dir;
    for (const DWORD mark : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
        SCOPED_TRACE(mark);
        const fs::path marked = dir / "marked.txt";
        write_file(marked, "an older and longer text");
        ASSERT_TRUE(SetFileAttributesW(marked.c_str(), mark));

        const auto written = write_file_in_place(marked, "new");
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(read_file(marked), "new");
        ASSERT_TRUE(open_file_without_links(marked, true));
        EXPECT_EQ(read_file(marked), "");
        EXPECT_NE(GetFileAttributesW(marked.c_str()) & mark, 0u);
        ASSERT_TRUE(SetFileAttributesW(marked.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
}
#endif

// Both ways of writing into a file in place leave the target what it was: its rights, its
// marks. A source that cannot be read leaves the target untouched.
TEST(WriteInPlace, TheTargetKeepsItsRightsAndMarks) {
    TempDir dir;
    write_file(dir / "source", "new bytes");
#ifndef _WIN32
    fs::permissions(dir / "source", fs::perms(0600));
#endif
    const std::pair<const char*, std::function<std::expected<void, std::string>(const fs::path&)>>
        writers[] = {
            {"contents",
             [](const fs::path& target) { return write_file_in_place(target, "new bytes"); }},
            {"copy",
             [&](const fs::path& target) {
                 return copy_into_file_in_place(dir / "source", target);
             }},
        };
    const fs::path target = dir / "target";
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        write_file(target, "an older and longer text");
#ifdef _WIN32
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
#else
        fs::permissions(target, fs::perms(0640));
#endif
        const auto written = write(target);
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(read_file(target), "new bytes");
#ifdef _WIN32
        EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));
#else
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
#endif
    }
    write_file(target, "kept");
    EXPECT_FALSE(copy_into_file_in_place(dir / "missing", target));
    EXPECT_EQ(read_file(target), "kept");
}

// What replace_file_atomically writes into first: never what is there already, which a
// runtime that ignores the exclusive mode would open and empty.
TEST(CreateNewFile, OnlyWhereNothingIs) {
    TempDir dir;
    write_file(dir / "taken", "the user's bytes");
    fs::create_directory(dir / "folder");
    for (const char* name : {"taken", "folder"}) {
        const auto created = create_new_file(dir / name);
        ASSERT_FALSE(created.has_value()) << name;
        EXPECT_FALSE(created.error().empty()) << name;
    }
    EXPECT_EQ(read_file(dir / "taken"), "the user's bytes");

    auto created = create_new_file(dir / "new");
    ASSERT_TRUE(created.has_value()) << created.error();
    EXPECT_FALSE(inherited(created->get()));
    EXPECT_GE(std::fputs("fresh", created->get()), 0);
    created->reset();
    EXPECT_EQ(read_file(dir / "new"), "fresh");
}

TEST(ReplaceFileAtomically, ReplacesWholeAndLeavesNoTemporary) {
    TempDir dir;
    const fs::path target = dir / "settings.json";
    write_file(target, "old contents that are longer than the new ones");

    ASSERT_TRUE(replace_file_atomically(target, "new").has_value());

    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFileAtomically, FailureKeepsTheOldFile) {
    TempDir dir;
    const fs::path folder_target = dir / "is_a_folder";
    fs::create_directories(folder_target / "inside");

    auto replaced = replace_file_atomically(folder_target, "text");

    ASSERT_FALSE(replaced.has_value());
    EXPECT_FALSE(replaced.error().empty());
    EXPECT_TRUE(fs::is_directory(folder_target / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(replace_file_atomically(dir / "missing" / "file", "text").has_value());
}

// Windows refuses to replace a file that another program holds open without sharing its
// deletion, as an indexer or a virus scanner does for a moment.
TEST(ReplaceFileAtomically, WaitsForAMomentaryHolderOfTheTarget) {
    TempDir dir;
    const fs::path target = dir / "settings.json";
    write_file(target, "old");
    File held = open_file(target, "rb");
    ASSERT_TRUE(held);
    std::thread holder([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.reset();
    });

    const auto replaced = replace_file_atomically(target, "new");
    holder.join();

    ASSERT_TRUE(replaced.has_value()) << replaced.error();
    EXPECT_EQ(read_file(target), "new");
}

TEST(MoveFileWithoutReplacing, MovesOnlyToAFreeName) {
    TempDir dir;
    write_file(dir / "part", "new bytes");
    write_file(dir / "taken.csv", "the user's file");

    EXPECT_EQ(move_file_without_replacing(dir / "part", dir / "taken.csv"),
              std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(read_file(dir / "taken.csv"), "the user's file");
    EXPECT_EQ(read_file(dir / "part"), "new bytes");

    EXPECT_FALSE(move_file_without_replacing(dir / "part", dir / "free.csv"));
    EXPECT_EQ(read_file(dir / "free.csv"), "new bytes");
    EXPECT_FALSE(fs::exists(dir / "part"));

    EXPECT_TRUE(move_file_without_replacing(dir / "missing", dir / "other.csv"));
    EXPECT_FALSE(fs::exists(dir / "other.csv"));
}

}  // namespace
}  // namespace ordovan::platform
