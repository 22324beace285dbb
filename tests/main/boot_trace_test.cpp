#include "main/boot_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/diagnostics.h"
#include "support/scoped_environment.h"

namespace ordovan::main {
namespace {

namespace fs = std::filesystem;
using platform::CapturedLines;
using testing::IsolatedUserFolders;
using testing::read_file;
using testing::TempDir;

TEST(FormatBootLine, FieldOfSevenThatGrows) {
    struct Case {
        std::uint64_t ms;
        std::optional<std::uint64_t> took;
        std::string_view line;
    };
    const Case cases[] = {
        {12, std::nullopt, "[     12 ms] step"},
        {0, std::nullopt, "[      0 ms] step"},
        {1'234'567, std::nullopt, "[1234567 ms] step"},
        {12'345'678, std::nullopt, "[12345678 ms] step"},
        {80, 41, "[     80 ms] step (took 41 ms)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_boot_line(c.ms, "step", c.took), c.line);
}

TEST(BootTrace, RestartEmptiesThenLinesEndWithCrLfAndAreEchoed) {
    TempDir dir;
    const fs::path file = dir / "boot.log";
    testing::write_file(file, "previous run\r\n");
    const BootTrace trace(file, Clock::now() - std::chrono::milliseconds(1500));
    CapturedLines lines;

    trace.restart();
    trace.step("boot_trace_init");
    trace.step("verify_backend_integrity: hash done", 42);

    const std::string text = read_file(file);
    EXPECT_TRUE(text.starts_with("[   15")) << text;
    EXPECT_NE(text.find(" ms] boot_trace_init\r\n["), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(" ms] verify_backend_integrity: hash done (took 42 ms)\r\n"));
    EXPECT_EQ(text.find("previous run"), std::string::npos);
    ASSERT_EQ(lines.output().size(), 2u);
    EXPECT_TRUE(lines.output()[0].starts_with("[BOOT] [   15"));
    EXPECT_TRUE(lines.output()[0].ends_with(" ms] boot_trace_init"));
}

TEST(BootTrace, UnwritableFileStillEchoes) {
    TempDir dir;
    const BootTrace trace(dir / "missing-folder" / "boot.log", Clock::now());
    CapturedLines lines;
    trace.restart();
    trace.step("boot_trace_init");
    EXPECT_EQ(lines.output().size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "missing-folder"));
}

TEST(BootTrace, ConcurrentStepsAreWholeLines) {
    TempDir dir;
    const BootTrace trace(dir / "boot.log", Clock::now());
    CapturedLines lines;
    const std::string long_step(300, 'x');
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 100; ++i)
                    trace.step(long_step);
            });
        }
    }
    const std::string text = read_file(dir / "boot.log");
    size_t count = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(
            std::string_view(text).substr(start, end - start).ends_with(" ms] " + long_step));
        start = end + 2;
        ++count;
    }
    EXPECT_EQ(count, 400u);
}

TEST(PrepareBootLogPath, LocalDataFolderElseTemporaryFolder) {
    IsolatedUserFolders folders;
    EXPECT_EQ(prepare_boot_log_path("Amberlith").value(),
              folders.local() / "Amberlith" / "logs" / "boot.log");
    EXPECT_TRUE(fs::is_directory(folders.local() / "Amberlith" / "logs"));
#ifndef _WIN32
    EXPECT_EQ(fs::status(folders.local() / "Amberlith").permissions(), fs::perms::owner_all);
#endif

    for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"}) {
        folders.environment().unset(name);
    }
    folders.environment().set(testing::temp_folder_variable, folders.root() / "tmp");
    fs::create_directories(folders.root() / "tmp");
    EXPECT_EQ(prepare_boot_log_path("Amberlith").value(),
              folders.root() / "tmp" / "Amberlith" / "logs" / "boot.log");
}

}  // namespace
}  // namespace ordovan::main
