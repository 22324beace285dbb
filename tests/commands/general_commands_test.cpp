#include "commands/general_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/diagnostics.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace ordovan::commands {
namespace {

namespace fs = std::filesystem;
using platform::CapturedLines;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(TextFiles, ReadWithItsLines) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::string line;
    };
    const Case cases[] = {
        {"empty", "", "  ✅ File read: 0 bytes"},
        {"accent", "é\r\nx", "  ✅ File read: 5 bytes"},
    };
    for (const Case& c : cases) {
        write_file(dir / c.name, c.bytes);
        CapturedLines lines;
        EXPECT_EQ(read_text_file((dir / c.name).string()).value(), c.bytes);
        EXPECT_EQ(lines.output(),
                  (std::vector<std::string>{"[Command] read_text_file: " + (dir / c.name).string(),
                                            c.line}));
    }
}

TEST(TextFiles, ReadFailures) {
    TempDir dir;
    write_file(dir / "latin1", "caf\xE9");
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path path;
        std::string error;
    };
    const Case cases[] = {
        {dir / "missing", "No such file or directory"},
        {dir / "latin1", "stream did not contain valid UTF-8"},
        {dir / "folder", "Is a directory"},
    };
    for (const Case& c : cases) {
        CapturedLines lines;
        EXPECT_EQ(read_text_file(c.path.string()).error(), "Failed to read file: " + c.error);
        EXPECT_EQ(lines.output().back(), "  ❌ Error reading file: " + c.error);
    }
}

TEST(TextFiles, WriteCountsBytesAndNeverCreatesFolders) {
    TempDir dir;
    write_file(dir / "existing", "a much longer previous content");
    CapturedLines lines;
    ASSERT_TRUE(write_text_file((dir / "existing").string(), "é").has_value());
    EXPECT_EQ(read_file(dir / "existing"), "é");
    EXPECT_EQ(lines.output(),
              (std::vector<std::string>{
                  "[Command] write_text_file: " + (dir / "existing").string() + " (2 bytes)",
                  "  ✅ File written successfully"}));

    const fs::path nowhere = dir / "missing" / "file.txt";
    EXPECT_EQ(write_text_file(nowhere.string(), "x").error(),
              "Failed to write file: No such file or directory");
    EXPECT_EQ(lines.output().back(), "  ❌ Error writing file: No such file or directory");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The probe relaunches itself once; the second instance records its arguments and waits. The
// backend is stopped and the instance released before the new process starts.
TEST(Relaunch, NewProcessWithTheSameArgumentsAndTheOldOneEndsWithZero) {
    TempDir dir;
    const fs::path record = dir / "record";
    const fs::path output = dir / "output";
#ifdef _WIN32
    // Its lines are not looked at here: the new instance would hold a captured pipe open.
    auto first =
        platform::Process::start({.program = RELAUNCH_PROBE,
                                  .arguments = {record.string(), "--lab", "two words", "é"},
                                  .output = platform::OutputMode::discard});
    ASSERT_TRUE(first.has_value()) << first.error();
    const platform::ProcessId first_id = first->id();
    EXPECT_EQ(first->wait().value(), 0);
    // The new instance left the old one's job: ending what is left in that job spares it.
    (void)platform::kill_process_tree(first_id);
#else
    // The new instance inherits the old one's output: a file, so that nobody waits on a pipe.
    auto first = platform::Process::start(
        {.program = "/bin/sh",
         .arguments = {"-c", "exec \"$0\" \"$@\" >\"$OUTPUT\"", RELAUNCH_PROBE, record.string(),
                       "--lab", "two words", "é"},
         .set_environment = {{"OUTPUT", output.string()}}});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->wait().value(), 0);
    EXPECT_EQ(read_file(output), "[Command] relaunch_app\nbackend stopped\ninstance released\n");
#endif

    ASSERT_TRUE(testing::wait_for_file(record));
    const std::string recorded = read_file(record);
    const auto newline = recorded.find('\n');
    const platform::ProcessId second = std::stoll(recorded.substr(0, newline));
    EXPECT_EQ(recorded.substr(newline + 1), "[--lab][two words][é]");
    EXPECT_TRUE(platform::process_running(second));
    EXPECT_TRUE(platform::kill_process_tree(second).has_value());
}

}  // namespace
}  // namespace ordovan::commands
