// Child processes: start, capture, wait, kill (with their whole tree), and look-ups by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/standard_stream.h"

namespace ordovan::platform {

using ProcessId = std::int64_t;

// Unless inherited, the child reads its standard input from the null device, so a tool that
// asks a question ends instead of waiting for a terminal nobody sees.
enum class OutputMode {
    inherit,  // the child uses the shell's own standard input, output and error
    capture,  // both streams are collected by wait_with_output
    discard,  // both streams go to the null device
    stream,   // each line of either stream goes to on_output_line as it comes
};

// Whether the child's two streams go to pipes of the shell.
inline bool piped(OutputMode mode) {
    return mode == OutputMode::capture || mode == OutputMode::stream;
}

// A line of a child's output, without its line end ("\n" or "\r\n").
struct OutputLine {
    Stream stream;
    std::string_view text;
    // The line was longer than longest_output_line: this is its start, the rest is dropped.
    bool cut = false;
};

inline constexpr std::size_t longest_output_line = 64 * 1024;

// Called on a thread of the Process, one line at a time, each stream's lines in their order; a
// last line without its line end comes when its stream ends. It must not throw, nor wait for
// the Process.
using OutputLineHandler = std::function<void(const OutputLine&)>;

struct ProcessOptions {
    // A bare name (no folder) is looked up on the shell's search path; a relative path with a
    // folder is taken from the shell's current folder, not from working_dir.
    std::filesystem::path program;
    std::vector<std::string> arguments;
    // The shell's current folder when not given.
    std::optional<std::filesystem::path> working_dir;
    // Edits of the shell's environment: these variables are set (or replaced)...
    std::vector<std::pair<std::string, std::string>> set_environment;
    // ...and these are removed (after the ones above are set).
    std::vector<std::string> remove_environment;
    OutputMode output = OutputMode::inherit;
    // With OutputMode::stream.
    OutputLineHandler on_output_line;
    // The child and its tree end with the shell however it ends, SIGKILL included: on POSIX a
    // death signal and a guardian that ends the group, on Windows a job object that ends when
    // the shell's handle to it closes. Such a child is reaped through its Process only. Off for
    // a program that outlives the shell.
    bool ends_with_shell = true;
};

struct ProcessOutput {
    // The exit status as is; a POSIX child ended by a signal reports 128 + the signal number.
    int exit_code = 0;
    std::string standard_output;
    std::string standard_error;
};

// A started child. The child runs without a console window of its own (Windows) and leads its
// own process group (POSIX), so that its whole tree can be ended. Destroying the object
// releases its handles; it neither waits for nor kills the child.
//
// One thread at a time may wait (wait, wait_with_output, try_wait); kill may be called from any
// other thread meanwhile, and never hits an unrelated process that reused the child's id.
//
// With OutputMode::stream a thread of the object reads the child's streams. Once wait or
// try_wait has seen the end of the child, every line it wrote has been handed over and the
// reading stops (what a descendant that outlives it writes later is not read). Destroying the
// object hands over what the streams already hold and stops the reading: a child still running
// then finds its output closed.
class Process {
public:
    static std::expected<Process, std::string> start(const ProcessOptions& options);

    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    ~Process();

    ProcessId id() const;

    // Waits for the end of the child; its exit code, or the system's error text.
    std::expected<int, std::string> wait();

    // With OutputMode::capture: drains both streams at once (a child that fills one pipe while
    // the other is read never blocks), then waits for the end of the child.
    std::expected<ProcessOutput, std::string> wait_with_output();

    // The exit code if the child has ended, nothing while it runs.
    std::expected<std::optional<int>, std::string> try_wait();

    // Ends the child at once (SIGKILL / TerminateProcess). A child that has already ended
    // counts as done.
    std::expected<void, std::string> kill();

private:
    struct Handles;
    explicit Process(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles_;
};

// Ends the process with this id and every process it started (POSIX: SIGKILL to its process
// group; Windows: the job of a child started here, else each process of its tree).
std::expected<void, std::string> kill_process_tree(ProcessId id);

// Whether a process with this id exists and has not ended.
bool process_running(ProcessId id);

// Sets up, ahead of the first child, what ends linked children with the shell. Called first
// thing: on POSIX that is a forked guardian, which would otherwise keep a copy of everything
// the shell had written before the first child started.
void prepare_child_links();

}  // namespace ordovan::platform
