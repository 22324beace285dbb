#include "platform/log_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "support/temp_dir.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

const std::regex stamped(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (.*)$)");

// The lines of a log file without their stamps; a line without a stamp fails the test.
std::vector<std::string> unstamped_lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream text(testing::read_file(file));
    for (std::string line; std::getline(text, line);) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, stamped)) << line;
        lines.push_back(match[2]);
    }
    return lines;
}

LogLocation at(fs::path file) {
    return [file = std::move(file)] { return std::optional(file); };
}

// Holds the writer at its first write until opened: what a disk that hangs does.
class Gate {
public:
    LogLocation before(fs::path file) {
        return [this, file = std::move(file)] {
            std::unique_lock lock(mutex_);
            opened_.wait(lock, [this] { return open_; });
            return std::optional(file);
        };
    }
    void open() {
        {
            std::scoped_lock lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// One line added is one stamped line of the file, whatever it holds: a logged folder name with
// a line break cannot forge an entry.
TEST(LogFile, EachLineIsOneStampedLineOfTheFile) {
    TempDir dir;
    LogFile log(at(dir / "ordovan.log"));
    log.add("[App] first");
    log.add("qt.webenginecontext:\n\nGL Type: desktop\r\n");
    log.add("[Config] /tmp/x\n2027-01-03 07:42:05.511 [Command] set_app_language: en");
    ASSERT_TRUE(log.flush(10s));
    EXPECT_EQ(unstamped_lines(dir / "ordovan.log"),
              (std::vector<std::string>{
                  "[App] first", "qt.webenginecontext:\\n\\nGL Type: desktop",
                  "[Config] /tmp/x\\n2027-01-03 07:42:05.511 [Command] set_app_language: en"}));
#ifndef _WIN32
    EXPECT_EQ(fs::status(dir / "ordovan.log").permissions() & fs::perms::all, fs::perms(0600));
#endif
}

TEST(LogFile, RotationKeepsFourOldFilesOfWholeLinesInOrder) {
    TempDir dir;
    const fs::path file = dir / "ordovan.log";
    {
        LogFile log(at(file), {.rotate_at = 200, .old_files = 4});
        // A few lines at a time, so that rotations happen inside batches and between them.
        for (int line = 0; line < 120; ++line) {
            log.add("line " + std::to_string(line));
            if (line % 7 == 0) {
                ASSERT_TRUE(log.flush(10s));
            }
        }
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
        EXPECT_LE(fs::file_size(entry.path()), 200u) << names.back();
    }
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"ordovan.log", "ordovan.log.1", "ordovan.log.2",
                                               "ordovan.log.3", "ordovan.log.4"}));
    // Oldest to newest, the files hold the last lines in their order, each whole.
    std::vector<std::string> kept;
    for (const char* name :
         {"ordovan.log.4", "ordovan.log.3", "ordovan.log.2", "ordovan.log.1", "ordovan.log"}) {
        for (std::string& line : unstamped_lines(dir / name))
            kept.push_back(std::move(line));
    }
    ASSERT_FALSE(kept.empty());
    const int first = std::stoi(kept.front().substr(5));
    for (std::size_t index = 0; index < kept.size(); ++index) {
        EXPECT_EQ(kept[index], "line " + std::to_string(first + static_cast<int>(index)));
    }
    EXPECT_EQ(kept.back(), "line 119");
}

TEST(LogFile, ASlowDiskDropsLinesAndSaysHowManyOnceDrained) {
    TempDir dir;
    Gate gate;
    LogFile log(gate.before(dir / "ordovan.log"), {.waiting_bytes = 100});
    // The writer takes the first line and hangs on the disk; the queue then fills.
    log.add("first");
    const auto start = std::chrono::steady_clock::now();
    for (int line = 0; line < 50; ++line)
        log.add("line " + std::to_string(line));
    EXPECT_FALSE(log.flush(50ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "adding waited for the disk";

    gate.open();
    ASSERT_TRUE(log.flush(10s));
    log.add("after");
    ASSERT_TRUE(log.flush(10s));
    const std::vector<std::string> lines = unstamped_lines(dir / "ordovan.log");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "first");
    EXPECT_EQ(lines.back(), "after");
    // The lines that fitted in 100 bytes, then one line that counts the others.
    const std::size_t written = lines.size() - 3;
    EXPECT_LT(written, 20u);
    for (std::size_t index = 0; index < written; ++index) {
        EXPECT_EQ(lines[1 + index], "line " + std::to_string(index));
    }
    EXPECT_EQ(lines[lines.size() - 2], "[Log] " + std::to_string(50 - written) +
                                           " lignes perdues : l'écriture ne suivait pas");
}

#ifndef _WIN32
// While it lives, the files of the process cannot grow past `bytes`: what a disk that fills up
// does, down to a write that goes only part of the way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limited = before_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        // Past the limit, a write fails instead of ending the process.
        ignored_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, ignored_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*ignored_)(int) = SIG_DFL;
};

TEST(LogFile, ADiskThatFillsMidLineLeavesWholeLinesAndTheLossIsToldOnceThereIsRoom) {
    TempDir dir;
    const fs::path file = dir / "ordovan.log";
    CapturedLines printed;
    LogFile log(at(file));
    // Lines of one length: the file has room for one more and a half.
    log.add("[App] line 0");
    ASSERT_TRUE(log.flush(10s));
    const auto line = fs::file_size(file);
    {
        FileSizeLimit full(2 * line + line / 2);
        for (const char* text : {"[App] line 1", "[App] line 2", "[App] line 3"})
            log.add(text);
        ASSERT_TRUE(log.flush(10s));
        EXPECT_EQ(fs::file_size(file), 2 * line) << testing::read_file(file);
    }
    log.add("[App] line 4");
    ASSERT_TRUE(log.flush(10s));
    EXPECT_EQ(
        unstamped_lines(file),
        (std::vector<std::string>{"[App] line 0", "[App] line 1",
                                  "[Log] 2 lignes perdues : le fichier ne pouvait pas être écrit",
                                  "[App] line 4"}));
    ASSERT_EQ(printed.error().size(), 1u);
    EXPECT_TRUE(printed.error()[0].starts_with("[Log] Écriture impossible dans "))
        << printed.error()[0];
}
#endif

TEST(LogFile, AFileThatCannotBeWrittenIsToldOnceAndNothingStops) {
    TempDir dir;
    CapturedLines printed;
    {
        LogFile log(at(dir / "missing-folder" / "ordovan.log"));
        for (int batch = 0; batch < 3; ++batch) {
            log.add("line");
            ASSERT_TRUE(log.flush(10s));
        }
    }
    ASSERT_EQ(printed.error().size(), 1u);
    EXPECT_TRUE(printed.error()[0].starts_with("[Log] Écriture impossible dans "))
        << printed.error()[0];
    EXPECT_FALSE(fs::exists(dir / "missing-folder"));

    LogFile nowhere([] { return std::optional<fs::path>(); });
    nowhere.add("line");
    EXPECT_TRUE(nowhere.flush(10s));
}

}  // namespace
}  // namespace ordovan::platform
