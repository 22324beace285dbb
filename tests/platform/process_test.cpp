#include "platform/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/environment.h"
#include "platform/paths.h"
#include "support/eventually.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace ordovan::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ordovan::testing::ScopedEnvironment;
using ordovan::testing::TempDir;
using testing::eventually;

// A bound on waits that end at once when the code is right; it only keeps a broken build from
// hanging the test run.
constexpr auto patience = 60s;

#ifdef _WIN32
constexpr int killed_exit_code = 1;   // TerminateProcess(handle, 1)
constexpr int sigterm_exit_code = 3;  // the C runtime's default action for raise()
constexpr char path_separator = ';';
constexpr std::string_view program_suffix = ".exe";
#else
constexpr int killed_exit_code = 128 + SIGKILL;
constexpr int sigterm_exit_code = 128 + SIGTERM;
constexpr char path_separator = ':';
constexpr std::string_view program_suffix = "";
#endif

ProcessOptions child(std::vector<std::string> arguments, OutputMode output = OutputMode::capture) {
    ProcessOptions options;
    options.program = PROCESS_TEST_CHILD;
    options.arguments = std::move(arguments);
    options.output = output;
    return options;
}

ProcessOptions program(const fs::path& path) {
    ProcessOptions options;
    options.program = path;
    return options;
}

// try_wait, with a failure of the call itself shown as the exit code -1.
std::optional<int> ended_with(Process& process) {
    auto code = process.try_wait();
    if (!code) {
        ADD_FAILURE() << code.error();
        return -1;
    }
    return *code;
}

std::expected<ProcessOutput, std::string> run(const ProcessOptions& options) {
    auto process = Process::start(options);
    if (!process) return std::unexpected(process.error());
    return process->wait_with_output();
}

// wait_with_output on another thread. A child still not done after the patience is killed, so
// that a deadlock fails the test instead of hanging it.
std::expected<ProcessOutput, std::string> output_or_kill(Process& process) {
    auto waited = std::async(std::launch::async, [&process] { return process.wait_with_output(); });
    if (waited.wait_for(patience) != std::future_status::ready) {
        ADD_FAILURE() << "the output never ended; the child is killed";
        (void)process.kill();
    }
    return waited.get();
}

// The lines echo-args prints for these arguments.
std::string echoed(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments)
        text += "[" + argument + "]\n";
    return text;
}

// Changes the test program's current folder for one test.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : saved_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(saved_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path saved_;
};

// A copy of the child program under another name, in `folder`.
fs::path copy_child(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    const fs::path copy = folder / (name + std::string(program_suffix));
    fs::copy_file(PROCESS_TEST_CHILD, copy);
    return copy;
}

// Children that a test leaves running are ended with their trees, so a failing test leaves no
// sleeping process behind.
class ProcessTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& process : children_) {
            if (auto code = process.try_wait(); code && !*code)
                (void)kill_process_tree(process.id());
            (void)process.wait();
        }
    }

    // Starts the child and keeps it; the test fails when it cannot start.
    Process* start(const ProcessOptions& options) {
        auto process = Process::start(options);
        if (!process) {
            ADD_FAILURE() << "cannot start the child: " << process.error();
            return nullptr;
        }
        return &children_.emplace_back(std::move(*process));
    }

private:
    std::deque<Process> children_;
};

TEST(ProcessArguments, ArePassedExactly) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"plain", "two words", "  padded  "},
        {"", "empty ones around", ""},
        {"say \"hi\"", "'single'", "\"", "\"\""},
        {"back\\slash", "trailing\\", "\\\"escaped\\\"", "C:\\folder with space\\"},
        {"tab\there", "new\nline"},
        {"grüße", "日本語", "emoji 😀"},
        {"$HOME", "*", "a;b|c&d>e", "%PATH%", "`date`"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(echoed(arguments));
        std::vector<std::string> command{"echo-args"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto result = run(child(command));
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->standard_output, echoed(arguments));
        EXPECT_EQ(result->standard_error, "");
        EXPECT_EQ(result->exit_code, 0);
    }
}

TEST(ProcessStart, RunsInTheWorkingFolder) {
    TempDir temp;
    for (const fs::path& folder : {temp / "plain", temp / "with space and ü"}) {
        SCOPED_TRACE(path_to_utf8(folder));
        fs::create_directories(folder);
        auto options = child({"pwd"});
        options.working_dir = folder;
        auto result = run(options);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->standard_output, path_to_utf8(folder));
    }
}

TEST(ProcessStart, RunsInTheShellsFolderByDefault) {
    TempDir temp;
    CurrentFolder current(temp.path());
    auto result = run(child({"pwd"}));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->standard_output, path_to_utf8(temp.path()));
}

TEST(ProcessStart, RelativeProgramPathIsTakenFromTheShellsFolder) {
    TempDir temp;
    copy_child(temp / "bin", "relative-child");
    fs::create_directories(temp / "work");
    CurrentFolder current(temp.path());

    ProcessOptions options = child({"pwd"});
    options.program = fs::path("bin") / ("relative-child" + std::string(program_suffix));
    options.working_dir = temp / "work";
    auto result = run(options);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->standard_output, path_to_utf8(temp / "work"));
}

TEST(ProcessStart, BareNameIsFoundOnTheSearchPath) {
    TempDir temp;
    copy_child(temp / "bin", "ordovan-path-test-child");
    CurrentFolder current(temp.path());
    ScopedEnvironment environment;
    environment.set("PATH", path_to_utf8(temp / "bin") + path_separator +
                                environment_variable("PATH").value_or(""));

    ProcessOptions options = child({"echo-args", "found"});
    options.program = "ordovan-path-test-child";
    auto result = run(options);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->standard_output, echoed({"found"}));

    // With a folder in it, the name is a path and the search path plays no part.
    options.program = fs::path(".") / "ordovan-path-test-child";
    EXPECT_FALSE(Process::start(options));
}

TEST(ProcessEnvironment, EditsReachTheChildOnly) {
    ScopedEnvironment environment;
    environment.set("ORDOVAN_TEST_KEPT", std::string("kept"));
    environment.set("ORDOVAN_TEST_REPLACED", std::string("old"));
    environment.set("ORDOVAN_TEST_REMOVED", std::string("gone"));
    environment.unset("ORDOVAN_TEST_ADDED");
    environment.unset("ORDOVAN_TEST_EMPTY");
    environment.unset("ORDOVAN_TEST_SET_AND_REMOVED");

    ProcessOptions options =
        child({"print-env", "ORDOVAN_TEST_KEPT", "ORDOVAN_TEST_REPLACED", "ORDOVAN_TEST_REMOVED",
               "ORDOVAN_TEST_ADDED", "ORDOVAN_TEST_EMPTY", "ORDOVAN_TEST_SET_AND_REMOVED"});
    options.set_environment = {{"ORDOVAN_TEST_REPLACED", "new"},
                               {"ORDOVAN_TEST_ADDED", "a=b c ü"},
                               {"ORDOVAN_TEST_EMPTY", ""},
                               {"ORDOVAN_TEST_SET_AND_REMOVED", "set"}};
    options.remove_environment = {"ORDOVAN_TEST_REMOVED", "ORDOVAN_TEST_NEVER_SET",
                                  "ORDOVAN_TEST_SET_AND_REMOVED"};
    auto result = run(options);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->standard_output,
              "ORDOVAN_TEST_KEPT=kept\n"
              "ORDOVAN_TEST_REPLACED=new\n"
              "ORDOVAN_TEST_REMOVED unset\n"
              "ORDOVAN_TEST_ADDED=a=b c ü\n"
              "ORDOVAN_TEST_EMPTY=\n"
              "ORDOVAN_TEST_SET_AND_REMOVED unset\n");

    EXPECT_EQ(environment_variable("ORDOVAN_TEST_REPLACED"), "old");
    EXPECT_EQ(environment_variable("ORDOVAN_TEST_REMOVED"), "gone");
    EXPECT_EQ(environment_variable("ORDOVAN_TEST_ADDED"), std::nullopt);
}

TEST(ProcessOutput, StreamsAreCapturedApart) {
    auto result = run(child({"streams", "to standard output", "to standard error"}));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->standard_output, "to standard output");
    EXPECT_EQ(result->standard_error, "to standard error");
}

#ifndef _WIN32  // descriptors and /proc
TEST(ProcessStart, TheChildGetsNoOtherDescriptorOfTheShell) {
    // Opened as carelessly as a library might: without close-on-exec.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    ProcessOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", "if [ -e /proc/$$/fd/" + std::to_string(leaked) +
                                   " ]; then echo open; else echo closed; fi"};
    options.output = OutputMode::capture;
    auto result = run(options);
    ::close(leaked);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->standard_output, "closed\n");
}
#endif

TEST_F(ProcessTest, FloodOnBothStreamsIsReadWithoutDeadlock) {
    constexpr std::size_t bytes = 8 * 1024 * 1024;
    // The same bytes the child writes (flood_byte there).
    std::string expected_output(bytes, '\0');
    std::string expected_error(bytes, '\0');
    for (std::size_t index = 0; index < bytes; ++index) {
        expected_output[index] = static_cast<char>('a' + index % 26);
        expected_error[index] = static_cast<char>('A' + index % 26);
    }

    Process* flood = start(child({"flood", std::to_string(bytes)}));
    ASSERT_NE(flood, nullptr);
    auto result = output_or_kill(*flood);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->exit_code, 0);
    ASSERT_EQ(result->standard_output.size(), bytes);
    ASSERT_EQ(result->standard_error.size(), bytes);
    // Not EXPECT_EQ: a difference would print 16 MiB.
    EXPECT_TRUE(result->standard_output == expected_output);
    EXPECT_TRUE(result->standard_error == expected_error);
}

TEST(ProcessOutput, DiscardedStreamsAreNotCollected) {
    auto result = run(child({"streams", "out", "err"}, OutputMode::discard));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_EQ(result->standard_output, "");
    EXPECT_EQ(result->standard_error, "");
}

TEST(ProcessExit, CodesAreReportedByEveryWait) {
    struct Case {
        std::vector<std::string> command;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {{"exit", "0"}, 0},
        {{"exit", "3"}, 3},
        {{"exit", "255"}, 255},
        {{"raise-sigterm"}, sigterm_exit_code},
    };
    for (const auto& [command, exit_code] : cases) {
        SCOPED_TRACE(command.front() + " " + command.back());
        auto captured = run(child(command));
        ASSERT_TRUE(captured) << captured.error();
        EXPECT_EQ(captured->exit_code, exit_code);

        for (const OutputMode mode : {OutputMode::discard, OutputMode::inherit}) {
            auto process = Process::start(child(command, mode));
            ASSERT_TRUE(process) << process.error();
            EXPECT_EQ(process->wait(), exit_code);
        }
    }
}

TEST(ProcessStart, FailuresComeBackAsErrorTexts) {
    TempDir temp;
    ordovan::testing::write_file(temp / "not-executable", "#!/bin/sh\nexit 0\n");
    fs::create_directories(temp / "folder");

    struct Case {
        std::string name;
        ProcessOptions options;
        std::errc error;
    };
    auto in_missing_folder = child({"exit", "0"});
    in_missing_folder.working_dir = temp / "missing-folder";
    std::vector<Case> cases = {
        {"missing program", program(temp / "missing-program"),
         std::errc::no_such_file_or_directory},
        {"bare name nowhere on the path", program("ordovan-no-such-program"),
         std::errc::no_such_file_or_directory},
        {"folder as program", program(temp / "folder"), std::errc::permission_denied},
        {"missing working folder", in_missing_folder, std::errc::no_such_file_or_directory},
    };
#ifndef _WIN32
    cases.push_back({"file without execute permission", program(temp / "not-executable"),
                     std::errc::permission_denied});
#endif
    for (const auto& [name, options, error] : cases) {
        SCOPED_TRACE(name);
        auto process = Process::start(options);
        ASSERT_FALSE(process) << "started, exit code " << process->wait().value_or(-1);
#ifndef _WIN32
        // The system's own words, not a child that ends with 127.
        const std::string message = std::make_error_code(error).message();
        EXPECT_NE(process.error().find(message), std::string::npos)
            << process.error() << " lacks " << message;
#endif
        EXPECT_NE(process.error().find(path_to_utf8(options.program)), std::string::npos)
            << process.error();
    }
}

TEST(ProcessStart, RefusesOptionsNoProgramCanReceive) {
    std::vector<std::pair<std::string, ProcessOptions>> cases = {
        {"no program", {}},
        {"NUL in an argument", child({"echo-args", std::string("a\0b", 3)})},
        {"streamed output without a handler", child({"exit", "0"}, OutputMode::stream)},
    };
    for (const std::string name : {"", "A=B"}) {
        cases.emplace_back("variable named '" + name + "'", child({"exit", "0"}));
        cases.back().second.set_environment = {{name, "value"}};
        cases.emplace_back("removing variable named '" + name + "'", child({"exit", "0"}));
        cases.back().second.remove_environment = {name};
    }
    for (const auto& [name, options] : cases) {
        SCOPED_TRACE(name);
        auto process = Process::start(options);
        ASSERT_FALSE(process) << "started, exit code " << process->wait().value_or(-1);
        EXPECT_NE(process.error(), "");
    }
}

TEST_F(ProcessTest, KillEndsASleepingChild) {
    Process* sleeper = start(child({"sleep-ms", "600000"}, OutputMode::discard));
    ASSERT_NE(sleeper, nullptr);
    EXPECT_EQ(ended_with(*sleeper), std::nullopt);
    EXPECT_TRUE(process_running(sleeper->id()));

    ASSERT_TRUE(sleeper->kill());
    EXPECT_EQ(sleeper->wait(), killed_exit_code);
    EXPECT_EQ(ended_with(*sleeper), killed_exit_code);
    EXPECT_FALSE(process_running(sleeper->id()));
    // Ended and reaped: nothing left to end, which counts as done.
    EXPECT_TRUE(sleeper->kill());
}

TEST_F(ProcessTest, KillWhileAnotherThreadWaits) {
    Process* sleeper = start(child({"sleep-ms", "600000"}, OutputMode::capture));
    ASSERT_NE(sleeper, nullptr);
    auto waited = std::async(std::launch::async, [sleeper] { return sleeper->wait_with_output(); });
    ASSERT_TRUE(sleeper->kill());
    auto result = waited.get();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->exit_code, killed_exit_code);
}

TEST_F(ProcessTest, TryWaitSeesTheEnd) {
    Process* quick = start(child({"exit", "3"}, OutputMode::discard));
    ASSERT_NE(quick, nullptr);
    std::optional<int> code;
    EXPECT_TRUE(eventually([&] { return (code = ended_with(*quick)).has_value(); }));
    EXPECT_EQ(code, 3);
    // Reaped by try_wait; the code is kept for later calls.
    EXPECT_EQ(quick->wait(), 3);
    EXPECT_EQ(ended_with(*quick), 3);
}

TEST_F(ProcessTest, DestroyingTheObjectLeavesTheChildRunning) {
    ProcessId id = 0;
    {
        // Reaped below behind the library's back: not one for the safety net, which would end
        // its group id at exit, whoever holds that id by then.
        ProcessOptions options = child({"sleep-ms", "600000"}, OutputMode::discard);
        options.ends_with_shell = false;
        auto sleeper = Process::start(options);
        ASSERT_TRUE(sleeper) << sleeper.error();
        id = sleeper->id();
    }
    EXPECT_TRUE(process_running(id));
    EXPECT_TRUE(kill_process_tree(id));
#ifndef _WIN32
    // Nobody else reaps it.
    EXPECT_EQ(::waitpid(static_cast<pid_t>(id), nullptr, 0), static_cast<pid_t>(id));
#endif
}

TEST_F(ProcessTest, ProcessRunningUntilTheChildEnds) {
    EXPECT_FALSE(process_running(0));
    EXPECT_FALSE(process_running(-1));

    Process* sleeper = start(child({"sleep-ms", "600000"}, OutputMode::discard));
    ASSERT_NE(sleeper, nullptr);
    EXPECT_TRUE(process_running(sleeper->id()));
    ASSERT_TRUE(sleeper->kill());
    ASSERT_TRUE(sleeper->wait());
    EXPECT_FALSE(process_running(sleeper->id()));
}

// 259 is STILL_ACTIVE on Windows, the code GetExitCodeProcess gives while a process runs.
TEST_F(ProcessTest, AChildThatEndedWithTheCodeOfARunningOneHasEnded) {
    Process* ended = start(child({"exit", "259"}, OutputMode::discard));
    ASSERT_NE(ended, nullptr);
    ASSERT_TRUE(ended->wait());
    EXPECT_FALSE(process_running(ended->id()));
}

#ifndef _WIN32

TEST_F(ProcessTest, ZombieCountsAsEnded) {
    Process* quick = start(child({"exit", "0"}, OutputMode::discard));
    ASSERT_NE(quick, nullptr);
    // Wait for the end without reaping: the child stays a zombie.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(quick->id()), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(process_running(quick->id()));
    EXPECT_EQ(quick->wait(), 0);
}

#endif

// The lines a streamed child hands over, each stream's apart.
class StreamedLines {
public:
    OutputLineHandler handler() {
        return [this](const OutputLine& line) {
            std::scoped_lock lock(mutex_);
            auto& lines = line.stream == Stream::output ? output_ : error_;
            lines.push_back(std::string(line.text) + (line.cut ? " [cut]" : ""));
        };
    }
    std::vector<std::string> output() const {
        std::scoped_lock lock(mutex_);
        return output_;
    }
    std::vector<std::string> error() const {
        std::scoped_lock lock(mutex_);
        return error_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> output_;
    std::vector<std::string> error_;
};

ProcessOptions streamed(std::vector<std::string> arguments, StreamedLines& lines) {
    ProcessOptions options = child(std::move(arguments), OutputMode::stream);
    options.on_output_line = lines.handler();
    return options;
}

TEST_F(ProcessTest, StreamedLinesAreAllHandedOverWhenTheEndIsSeen) {
    for (const bool polled : {false, true}) {
        SCOPED_TRACE(polled ? "try_wait" : "wait");
        StreamedLines lines;
        Process* talker =
            start(streamed({"streams", "one\ntwo\r\nlast without end", "e1\n\r\n\ne4\n"}, lines));
        ASSERT_NE(talker, nullptr);
        if (polled) {
            EXPECT_TRUE(eventually([&] { return ended_with(*talker).has_value(); }));
        } else {
            EXPECT_EQ(talker->wait(), 0);
        }
        EXPECT_EQ(lines.output(), (std::vector<std::string>{"one", "two", "last without end"}));
        EXPECT_EQ(lines.error(), (std::vector<std::string>{"e1", "", "", "e4"}));
    }
}

TEST_F(ProcessTest, StreamedLinesLongerThanTheLimitAreCut) {
    const std::string longest(longest_output_line, 'x');
    struct Case {
        std::size_t length;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {longest_output_line, {longest, "next"}},
        {longest_output_line + 1, {longest + " [cut]", "next"}},
        {3 * longest_output_line, {longest + " [cut]", "next"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        StreamedLines lines;
        Process* talker = start(streamed({"long-line", std::to_string(c.length)}, lines));
        ASSERT_NE(talker, nullptr);
        EXPECT_EQ(talker->wait(), 0);
        // Not EXPECT_EQ: a difference would print the long lines.
        EXPECT_TRUE(lines.output() == c.lines) << lines.output().size() << " lines";
    }
}

TEST_F(ProcessTest, StreamedChildsEndIsToldWhileADescendantHoldsItsStreams) {
    TempDir temp;
    const fs::path pid_file = temp / "grandchild.pid";
    StreamedLines lines;
    Process* parent = start(streamed({"spawn-grandchild", path_to_utf8(pid_file)}, lines));
    ASSERT_NE(parent, nullptr);
    ASSERT_TRUE(ordovan::testing::wait_for_file(pid_file, patience));
    const ProcessId grandchild = std::stoll(ordovan::testing::read_file(pid_file));

    ASSERT_TRUE(parent->kill());
    auto waited = std::async(std::launch::async, [parent] { return parent->wait(); });
    const bool told = waited.wait_for(patience) == std::future_status::ready;
    EXPECT_TRUE(kill_process_tree(grandchild));
    ASSERT_TRUE(told) << "wait waited for the grandchild";
    EXPECT_EQ(waited.get(), killed_exit_code);
}

TEST_F(ProcessTest, KillProcessTreeEndsTheChildAndItsGrandchild) {
    TempDir temp;
    const fs::path pid_file = temp / "grandchild.pid";
    Process* parent =
        start(child({"spawn-grandchild", path_to_utf8(pid_file)}, OutputMode::discard));
    ASSERT_NE(parent, nullptr);
    ASSERT_TRUE(ordovan::testing::wait_for_file(pid_file, patience));
    const ProcessId grandchild = std::stoll(ordovan::testing::read_file(pid_file));
    ASSERT_TRUE(process_running(grandchild));

    ASSERT_TRUE(kill_process_tree(parent->id()));
    EXPECT_EQ(parent->wait(), killed_exit_code);
    // The grandchild is not ours to reap: it ends as a zombie of whoever adopts it.
    EXPECT_TRUE(eventually([&] { return !process_running(grandchild); }));
}

#ifdef _WIN32

// A program the backend opens for the user (a browser, a spreadsheet) leaves the job when it
// asks to, and outlives the end of the backend's tree.
TEST_F(ProcessTest, AGrandchildThatAsksToLeaveTheJobOutlivesTheTree) {
    TempDir temp;
    const fs::path pid_file = temp / "grandchild.pid";
    Process* parent = start(
        child({"spawn-grandchild", path_to_utf8(pid_file), "breakaway"}, OutputMode::discard));
    ASSERT_NE(parent, nullptr);
    ASSERT_TRUE(ordovan::testing::wait_for_file(pid_file))
        << "the grandchild could not leave the job: exit code " << ended_with(*parent).value_or(-1);
    // Ended whatever happens: under Wine it would keep the test's output open.
    const struct EndedWithTheTest {
        ProcessId id;
        ~EndedWithTheTest() { (void)kill_process_tree(id); }
    } grandchild{std::stoll(ordovan::testing::read_file(pid_file))};

    ASSERT_TRUE(kill_process_tree(parent->id()));
    EXPECT_EQ(parent->wait(), killed_exit_code);
    EXPECT_TRUE(process_running(grandchild.id));
}

#endif

// How a grandchild of a linked child tries to outlive the shell; the words are those of the
// child program's spawn-grandchild.
struct Escape {
    std::string name;
    std::string way;
};
const std::vector<Escape> escapes = {
    {"in-the-group", ""},
    {"out-of-the-group", "setsid"},
    {"after-its-parent-was-reaped", "orphan"},
};

// With ORDOVAN_DEATH_LINK_PROBE_FILE set, this test plays the shell for the test below: from a
// thread that ends at once it starts a linked child for each escape, each starting a grandchild,
// and a child that is not linked, which starts a grandchild too. It reaps the child whose
// grandchild outlives it, writes the ids into the folder and sleeps until killed.
TEST(ProcessDeathLink, Probe) {
    const auto folder = environment_variable("ORDOVAN_DEATH_LINK_PROBE_FILE");
    if (!folder)
        GTEST_SKIP() << "started by ProcessDeathLink.ChildEndsWithTheShellNotWithItsThread";
    const fs::path free_grandchild = fs::path(*folder) / "free-grandchild";
    std::vector<Process> linked;
    std::optional<Process> free_one;
    std::thread([&] {
        for (const Escape& escape : escapes) {
            auto started = Process::start(child(
                {"spawn-grandchild", path_to_utf8(fs::path(*folder) / escape.name), escape.way},
                OutputMode::discard));
            if (started) linked.push_back(std::move(*started));
        }
        ProcessOptions free_options =
            child({"spawn-grandchild", path_to_utf8(free_grandchild)}, OutputMode::discard);
        free_options.ends_with_shell = false;
        if (auto started = Process::start(free_options)) free_one = std::move(*started);
    }).join();
    ASSERT_EQ(linked.size(), escapes.size());
    ASSERT_TRUE(free_one);
    std::string ids = std::to_string(free_one->id());
    ASSERT_TRUE(eventually([&] { return fs::exists(free_grandchild); }));
    ids += " " + ordovan::testing::read_file(free_grandchild);
    for (std::size_t i = 0; i < escapes.size(); ++i) {
        const fs::path grandchild = fs::path(*folder) / escapes[i].name;
        ASSERT_TRUE(eventually([&] { return fs::exists(grandchild); }));
        // A reaped child's id is nobody's to check any more: 0 stands for it.
        const bool reaped = escapes[i].way == "orphan";
        if (reaped) {
            ASSERT_EQ(linked[i].wait(), 0);
        }
        ids += " " + std::to_string(reaped ? 0 : linked[i].id()) + " " +
               ordovan::testing::read_file(grandchild);
    }
    // The thread that started them has ended: the linked ones must still run. The guardian reads
    // the trees a few times meanwhile.
    std::this_thread::sleep_for(1s);
    for (std::size_t i = 0; i < escapes.size(); ++i) {
        if (escapes[i].way != "orphan") {
            ASSERT_TRUE(process_running(linked[i].id())) << escapes[i].name;
        }
    }
    ordovan::testing::write_file(fs::path(*folder) / "ids.partial", ids);
    fs::rename(fs::path(*folder) / "ids.partial", fs::path(*folder) / "ids");
    std::this_thread::sleep_for(patience);
}

// A shell that is killed leaves no descendant of its linked children behind, wherever it went,
// and nothing else it started dies with it.
TEST_F(ProcessTest, ChildEndsWithTheShellNotWithItsThread) {
    TempDir temp;
    Process* probe =
        start({.program = executable_path().value(),
               .arguments = {"--gtest_filter=ProcessDeathLink.Probe"},
               .set_environment = {{"ORDOVAN_DEATH_LINK_PROBE_FILE", path_to_utf8(temp.path())}},
               .output = OutputMode::discard});
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(eventually([&] { return fs::exists(temp / "ids"); }));
    std::istringstream ids(ordovan::testing::read_file(temp / "ids"));
    ProcessId free_one = 0;
    ProcessId free_grandchild = 0;
    ids >> free_one >> free_grandchild;
    std::vector<std::pair<ProcessId, ProcessId>> linked(escapes.size());
    for (auto& [child, grandchild] : linked)
        ids >> child >> grandchild;
    for (std::size_t i = 0; i < escapes.size(); ++i)
        ASSERT_TRUE(process_running(linked[i].second)) << escapes[i].name;

    ASSERT_TRUE(probe->kill());  // the probe alone, as a crash would end it
    EXPECT_EQ(probe->wait(), killed_exit_code);
    for (std::size_t i = 0; i < escapes.size(); ++i) {
        for (const ProcessId id : {linked[i].first, linked[i].second}) {
            if (id != 0) {
                EXPECT_TRUE(eventually([&] { return !process_running(id); })) << escapes[i].name;
            }
        }
    }
    EXPECT_TRUE(process_running(free_one));
    EXPECT_TRUE(process_running(free_grandchild));
    EXPECT_TRUE(kill_process_tree(free_one));
}

#ifndef _WIN32

// A child inherits none of the pipes of other children, so it cannot keep their output open
// (or, holding a reading end, keep their writes from failing) after the shell is done with them.
TEST_F(ProcessTest, PipesOfOtherChildrenAreNotInherited) {
    auto before = run(child({"list-fds"}));
    ASSERT_TRUE(before) << before.error();

    Process* capturing = start(child({"sleep-ms", "600000"}));
    ASSERT_NE(capturing, nullptr);
    auto meanwhile = run(child({"list-fds"}));
    ASSERT_TRUE(meanwhile) << meanwhile.error();
    EXPECT_EQ(meanwhile->standard_output, before->standard_output);
}

// Puts a descriptor in place of the test program's standard input for one test.
class ReplacedStandardInput {
public:
    explicit ReplacedStandardInput(int fd) : saved_(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)) {
        ::dup2(fd, STDIN_FILENO);
    }
    ~ReplacedStandardInput() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    ReplacedStandardInput(const ReplacedStandardInput&) = delete;
    ReplacedStandardInput& operator=(const ReplacedStandardInput&) = delete;

private:
    int saved_;
};

// A tool whose output is captured or discarded reads no input (rather than waiting for a
// terminal nobody sees); with inherit it reads the shell's.
TEST_F(ProcessTest, StandardInputIsTheShellsOnlyWhenInherited) {
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    // The writing end stays open for now: a child that reads this input waits.
    ReplacedStandardInput replaced(input[0]);
    ::close(input[0]);

    for (const OutputMode mode : {OutputMode::capture, OutputMode::discard}) {
        Process* reader = start(child({"read-stdin"}, mode));
        ASSERT_NE(reader, nullptr);
        auto result = output_or_kill(*reader);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->exit_code, 0);
    }

    Process* reader = start(child({"read-stdin"}, OutputMode::inherit));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(::write(input[1], "typed", 5), 5);
    ::close(input[1]);
    EXPECT_EQ(reader->wait(), 5);
}

// Signals that arrive while the shell waits interrupt poll, read and waitid (EINTR); the waits
// carry on.
TEST_F(ProcessTest, WaitsSurviveSignals) {
    struct sigaction handler {};
    handler.sa_handler = [](int) {};
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0;  // no SA_RESTART, so interrupted calls do fail with EINTR
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(SIGUSR1, &handler, &saved), 0);

    const pthread_t waiter = ::pthread_self();
    std::atomic<bool> done = false;
    std::thread interrupter([&] {
        while (!done) {
            ::pthread_kill(waiter, SIGUSR1);
            std::this_thread::sleep_for(1ms);
        }
    });

    constexpr std::size_t bytes = 1024 * 1024;
    auto flood = run(child({"flood", std::to_string(bytes)}));
    auto sleeper = Process::start(child({"sleep-ms", "300"}, OutputMode::discard));
    auto slept = sleeper ? sleeper->wait() : std::unexpected(sleeper.error());

    done = true;
    interrupter.join();
    ::sigaction(SIGUSR1, &saved, nullptr);

    ASSERT_TRUE(flood) << flood.error();
    EXPECT_EQ(flood->standard_output.size(), bytes);
    EXPECT_EQ(flood->standard_error.size(), bytes);
    EXPECT_EQ(slept, 0);
}

#endif

}  // namespace
}  // namespace ordovan::platform
