// Child processes on POSIX: forked into a process group of their own and linked to the shell's
// life, pipes, waitpid.
#include "platform/process.h"
#include "platform/environment.h"
#include "platform/process_options.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/output_lines.h"
#include "platform/paths.h"
#include "platform/posix/child_guardian.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace ordovan::platform {

namespace {

using posix::UniqueFd;

std::string system_message(int error) {
    return std::generic_category().message(error);
}

struct Pipe {
    UniqueFd reader;
    UniqueFd writer;
};

// The pipe, or the errno of its failure (a number: GCC 12 misreads an expected that holds a
// Pipe or a string when it is destroyed).
std::expected<Pipe, int> make_pipe() {
    // Close-on-exec, so that children started meanwhile by other threads do not inherit an end
    // and keep the pipe open after this child has ended.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::expected<void, std::string> check_options(const ProcessOptions& options) {
    if (options.program.empty()) return std::unexpected("no program given");
    if (has_nul(options.program.native())) return std::unexpected("the program name holds a NUL");
    if (auto handled = check_output_handler(options); !handled) return handled;
    return check_arguments_and_environment(options);
}

// "NAME=value" lines of the shell's environment with the edits applied.
std::vector<std::string> child_environment(const ProcessOptions& options) {
    std::map<std::string, std::string, std::less<>> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto split = text.find('=');
        if (split == std::string_view::npos) continue;
        // The first entry wins, as with getenv.
        variables.emplace(text.substr(0, split), text.substr(split + 1));
    }
    // What the shell set for its own libraries is not the children's.
    for (const auto& [name, before] : environment_before_own_settings()) {
        if (before) {
            variables.insert_or_assign(name, *before);
        } else {
            variables.erase(name);
        }
    }
    for (const auto& [name, value] : options.set_environment)
        variables.insert_or_assign(name, value);
    for (const auto& name : options.remove_environment)
        variables.erase(name);

    std::vector<std::string> lines;
    lines.reserve(variables.size());
    for (const auto& [name, value] : variables)
        lines.push_back(name + "=" + value);
    return lines;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The path the child executes: bare names stay bare (searched on PATH); relative paths are
// made absolute here, because the child changes to working_dir before it executes the program.
std::filesystem::path program_path(const std::filesystem::path& program) {
    if (!program.has_parent_path() || program.is_absolute()) return program;
    std::error_code ignored;
    auto absolute = std::filesystem::absolute(program, ignored);
    return absolute.empty() ? program : absolute;
}

int exit_code_from(int status) {
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::unexpected<std::string> start_failure(const ProcessOptions& options, int error) {
    std::string text = "cannot start " + path_to_utf8(options.program);
    if (options.working_dir) text += " in " + path_to_utf8(*options.working_dir);
    return std::unexpected(text + ": " + system_message(error));
}

// Everything the child needs, made ready before the fork: after it, in a copy of a process
// with many threads, the child may only make system calls.
struct ChildPlan {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* working_dir;  // null: the shell's own
    OutputMode output;
    int output_writer;  // the pipe ends when piped
    int error_writer;
    bool ends_with_shell;
    pid_t shell;
};

// In the forked child: hands the errno of the step that failed to the parent, and exits.
[[noreturn]] void child_failed(int report, int error) {
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// Runs in the forked child: reports the errno of the step that failed on `report` (which closes
// on a successful exec) and exits, or becomes the program.
[[noreturn]] void become_child(const ChildPlan& plan, int report) {
    auto fail = [report](int error) { child_failed(report, error); };
    if (plan.ends_with_shell) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
        // The shell may have ended before the death signal was asked for.
        if (::getppid() != plan.shell) ::_exit(127);
    }
    // A group of its own lets kill_process_tree reach every descendant. Signal handling starts
    // afresh: signals the shell blocks or ignores (SIGPIPE) must not stay so in its tools.
    if (::setpgid(0, 0) != 0) fail(errno);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &default_action, nullptr);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);

    if (plan.working_dir != nullptr && ::chdir(plan.working_dir) != 0) fail(errno);
    auto null_device_as = [&](int target, int flags) {
        const int fd = ::open("/dev/null", flags);
        if (fd < 0) fail(errno);
        if (fd != target && (::dup2(fd, target) < 0 || ::close(fd) != 0)) fail(errno);
    };
    if (plan.output != OutputMode::inherit) null_device_as(STDIN_FILENO, O_RDONLY);
    if (piped(plan.output)) {
        if (::dup2(plan.output_writer, STDOUT_FILENO) < 0) fail(errno);
        if (::dup2(plan.error_writer, STDERR_FILENO) < 0) fail(errno);
    } else if (plan.output == OutputMode::discard) {
        null_device_as(STDOUT_FILENO, O_WRONLY);
        if (::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) fail(errno);
    }
    // The child keeps its three standard streams and nothing else of the shell's; the report
    // pipe stays open until the exec succeeds.
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) fail(errno);
    ::execve(plan.program, plan.argv, plan.envp);
    child_failed(report, errno);
}

// Forks the children from one thread that lives as long as the process: the kernel sends the
// death signal when the thread that forked a child ends, not only when the process does.
class Spawner {
public:
    // Never destroyed: its thread must outlive everything that starts a child, static
    // destructors included.
    static Spawner& instance() {
        static Spawner* const spawner = new Spawner();
        return *spawner;
    }

    // Runs `work` on the spawner's thread and answers its result.
    pid_t run(const std::function<pid_t()>& work) {
        std::packaged_task<pid_t()> task(work);
        std::future<pid_t> result = task.get_future();
        {
            std::lock_guard guard(lock_);
            queue_.push_back(std::move(task));
        }
        wake_.notify_one();
        return result.get();
    }

private:
    Spawner() {
        std::thread([this] {
            while (true) {
                std::unique_lock guard(lock_);
                wake_.wait(guard, [this] { return !queue_.empty(); });
                std::packaged_task<pid_t()> task = std::move(queue_.front());
                queue_.pop_front();
                guard.unlock();
                task();
            }
        }).detach();
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<pid_t()>> queue_;
};

// The file a bare name stands for, found on the shell's search path as execvp would; the errno
// of the failure otherwise.
std::expected<std::string, int> resolve_program(const std::filesystem::path& program) {
    if (program.native().find('/') != std::string::npos) return program.native();
    const char* search = std::getenv("PATH");
    const std::string_view path = search != nullptr ? search : "/bin:/usr/bin";
    int failure = ENOENT;
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t end = std::min(path.find(':', from), path.size());
        const std::string_view folder = path.substr(from, end - from);
        const std::string candidate =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + program.native();
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (errno == EACCES) failure = EACCES;
        from = end + 1;
    }
    return std::unexpected(failure);
}

// Reads what is there; false at the end of the stream.
std::expected<bool, std::string> read_some(int fd, std::string& into) {
    std::array<char, 64 * 1024> buffer;
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            into.append(buffer.data(), static_cast<std::size_t>(got));
            return true;
        }
        if (got == 0) return false;
        if (errno == EINTR) continue;
        return std::unexpected("cannot read the output of the child: " + system_message(errno));
    }
}

// Reads both streams as data arrives on either, until both are closed by the child.
std::expected<void, std::string> drain(UniqueFd& output, UniqueFd& error, ProcessOutput& result) {
    while (output || error) {
        std::array<pollfd, 2> watched{{{output.get(), POLLIN, 0}, {error.get(), POLLIN, 0}}};
        // poll skips entries with a negative fd, so a closed stream simply drops out.
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return std::unexpected("cannot wait for the output of the child: " +
                                   system_message(errno));
        }
        const std::array<std::pair<UniqueFd*, std::string*>, 2> streams{
            {{&output, &result.standard_output}, {&error, &result.standard_error}}};
        for (std::size_t index = 0; index < streams.size(); ++index) {
            if (watched[index].revents == 0) continue;
            auto [fd, text] = streams[index];
            auto more = read_some(fd->get(), *text);
            if (!more) return std::unexpected(more.error());
            if (!*more) fd->reset();
        }
    }
    return {};
}

// The state letter in /proc/<pid>/stat ('R', 'S', 'Z'...), or the errno of reading it (0 when
// the text makes no sense).
std::expected<char, int> process_state(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return std::unexpected(errno);
    std::string text;
    for (auto more = read_some(file.get(), text); more && *more;)
        more = read_some(file.get(), text);
    // "pid (name) S ...": the name may hold spaces and parentheses, the state follows the last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return std::unexpected(0);
    return text[close + 2];
}

// The body of a StreamReader's thread: hands over the lines of both streams until they end, or,
// once `wake` closes, until they hold nothing more.
void read_lines(UniqueFd output, UniqueFd error, UniqueFd wake, const OutputLineHandler& handler) {
    OutputLineSplitter output_lines(Stream::output, handler);
    OutputLineSplitter error_lines(Stream::error, handler);
    const std::array<std::pair<UniqueFd*, OutputLineSplitter*>, 2> streams{
        {{&output, &output_lines}, {&error, &error_lines}}};
    bool finishing = false;
    std::size_t read_while_finishing = 0;
    std::string bytes;
    while ((output || error) && read_while_finishing <= finishing_read_limit) {
        std::array<pollfd, 3> watched{{{output.get(), POLLIN, 0},
                                       {error.get(), POLLIN, 0},
                                       {finishing ? -1 : wake.get(), POLLIN, 0}}};
        const int ready = ::poll(watched.data(), watched.size(), finishing ? 0 : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if (watched[2].revents != 0) finishing = true;
        for (std::size_t index = 0; index < streams.size(); ++index) {
            if (watched[index].revents == 0) continue;
            auto [fd, lines] = streams[index];
            bytes.clear();
            const auto more = read_some(fd->get(), bytes);
            if (more && *more) {
                lines->feed(bytes);
                if (finishing) read_while_finishing += bytes.size();
            } else {
                fd->reset();
            }
        }
    }
    output_lines.finish();
    error_lines.finish();
}

// Reads a child's two streams on a thread of its own and hands over their lines.
class StreamReader {
public:
    StreamReader(UniqueFd output, UniqueFd error, Pipe wake, OutputLineHandler handler)
        : wake_(std::move(wake.writer)),
          thread_([output = std::move(output), error = std::move(error),
                   wake = std::move(wake.reader), handler = std::move(handler)]() mutable {
              read_lines(std::move(output), std::move(error), std::move(wake), handler);
          }) {}
    ~StreamReader() { finish(); }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Hands over what the streams hold now, then stops: once the child has ended, the last of
    // what it wrote.
    void finish() {
        std::lock_guard guard(lock_);
        wake_.reset();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex lock_;
    UniqueFd wake_;
    std::thread thread_;
};

}  // namespace

struct Process::Handles {
    pid_t pid = 0;
    // Its group is ended by the guardian if the shell ends first.
    bool guarded = false;
    UniqueFd output;
    UniqueFd error;
    std::unique_ptr<StreamReader> reader;

    // Guards the reaping of the child: while it is not reaped its id cannot be reused, so kill()
    // never signals a stranger.
    std::mutex lock;
    std::optional<int> exit_code;

    // The exit code once the child is reaped; nothing while it runs (with WNOHANG). Called
    // under `lock`.
    std::expected<std::optional<int>, std::string> reap(int options) {
        if (exit_code) return exit_code;
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(pid, &status, options);
        } while (got < 0 && errno == EINTR);
        if (got < 0) return std::unexpected("cannot wait for the child: " + system_message(errno));
        if (got > 0) {
            exit_code = exit_code_from(status);
            if (guarded) posix::release_group(pid);
        }
        return exit_code;
    }

    // Once the child has ended: its last lines are handed over before its end is told.
    void finish_reading() {
        if (reader) reader->finish();
    }
};

std::expected<Process, std::string> Process::start(const ProcessOptions& options) {
    if (auto checked = check_options(options); !checked) return std::unexpected(checked.error());

    std::optional<Pipe> output;
    std::optional<Pipe> error;
    std::optional<Pipe> wake;
    for (auto [pipe, wanted] :
         {std::pair{&output, piped(options.output)}, std::pair{&error, piped(options.output)},
          std::pair{&wake, options.output == OutputMode::stream}}) {
        if (!wanted) continue;
        auto made = make_pipe();
        if (!made) return std::unexpected("cannot create a pipe: " + system_message(made.error()));
        *pipe = std::move(*made);
    }

    const std::filesystem::path absolute = program_path(options.program);
    const auto program = resolve_program(absolute);
    if (!program) return start_failure(options, program.error());
    std::vector<std::string> argument_texts{options.program.native()};
    argument_texts.insert(argument_texts.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment_texts = child_environment(options);
    const std::vector<char*> argv = pointers_to(argument_texts);
    const std::vector<char*> envp = pointers_to(environment_texts);
    const ChildPlan plan{program->c_str(),
                         argv.data(),
                         envp.data(),
                         options.working_dir ? options.working_dir->c_str() : nullptr,
                         options.output,
                         output ? output->writer.get() : -1,
                         error ? error->writer.get() : -1,
                         options.ends_with_shell,
                         ::getpid()};

    auto report = make_pipe();
    if (!report) return start_failure(options, report.error());
    const pid_t pid = Spawner::instance().run([&] {
        // _Fork runs no fork handlers of the libraries in the process: the child only execs.
        const pid_t forked = ::_Fork();
        if (forked == 0) become_child(plan, report->writer.get());
        return forked < 0 ? -errno : forked;
    });
    if (pid < 0) return start_failure(options, -pid);
    report->writer.reset();
    int child_failure = 0;
    ssize_t got;
    do {
        got = ::read(report->reader.get(), &child_failure, sizeof child_failure);
    } while (got < 0 && errno == EINTR);
    if (got == sizeof child_failure) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return start_failure(options, child_failure);
    }

    auto handles = std::make_unique<Handles>();
    handles->pid = pid;
    if (options.ends_with_shell) {
        posix::guard_group(pid);
        handles->guarded = true;
    }
    if (wake) {
        handles->reader =
            std::make_unique<StreamReader>(std::move(output->reader), std::move(error->reader),
                                           std::move(*wake), options.on_output_line);
    } else if (output) {
        handles->output = std::move(output->reader);
        handles->error = std::move(error->reader);
    }
    // The write ends close here with `output` and `error`: the child alone holds them, so the
    // readers see the end of the streams when it ends.
    return Process(std::move(handles));
}

Process::Process(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

ProcessId Process::id() const {
    return handles_->pid;
}

std::expected<int, std::string> Process::wait() {
    {
        // Once reaped, the id may belong to another child of the shell by now.
        std::lock_guard guard(handles_->lock);
        if (handles_->exit_code) return *handles_->exit_code;
    }
    // Wait without reaping, so that kill() from another thread meanwhile still addresses the
    // child (a zombie keeps its id) and not a process that got the id afterwards.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(handles_->pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) {
            return std::unexpected("cannot wait for the child: " + system_message(errno));
        }
    }
    std::expected<std::optional<int>, std::string> code;
    {
        std::lock_guard guard(handles_->lock);
        code = handles_->reap(0);
    }
    if (!code) return std::unexpected(code.error());
    handles_->finish_reading();
    return code->value();
}

std::expected<ProcessOutput, std::string> Process::wait_with_output() {
    ProcessOutput result;
    if (auto drained = drain(handles_->output, handles_->error, result); !drained) {
        return std::unexpected(drained.error());
    }
    auto code = wait();
    if (!code) return std::unexpected(code.error());
    result.exit_code = *code;
    return result;
}

std::expected<std::optional<int>, std::string> Process::try_wait() {
    std::expected<std::optional<int>, std::string> code;
    {
        std::lock_guard guard(handles_->lock);
        code = handles_->reap(WNOHANG);
    }
    if (code && *code) handles_->finish_reading();
    return code;
}

std::expected<void, std::string> Process::kill() {
    std::lock_guard guard(handles_->lock);
    if (handles_->exit_code) return {};
    if (::kill(handles_->pid, SIGKILL) != 0 && errno != ESRCH) {
        return std::unexpected("cannot end the child: " + system_message(errno));
    }
    return {};
}

namespace {

std::optional<pid_t> to_pid(ProcessId id) {
    if (id <= 0 || id > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return static_cast<pid_t>(id);
}

}  // namespace

std::expected<void, std::string> kill_process_tree(ProcessId id) {
    const auto pid = to_pid(id);
    // For id 1, the group -id would be -1: every process the shell may signal.
    if (!pid || *pid == 1) return std::unexpected("invalid process id " + std::to_string(id));
    // The group reaches every descendant; the pid itself in case it left its group. Both are
    // tried even when one fails.
    int failure = 0;
    for (const pid_t target : {-*pid, *pid}) {
        if (::kill(target, SIGKILL) != 0 && errno != ESRCH && failure == 0) failure = errno;
    }
    if (failure != 0) {
        return std::unexpected("cannot end process " + std::to_string(id) + ": " +
                               system_message(failure));
    }
    return {};
}

void prepare_child_links() {
    posix::start_guardian();
}

bool process_running(ProcessId id) {
    const auto pid = to_pid(id);
    if (!pid) return false;
    if (::kill(*pid, 0) != 0 && errno != EPERM) return false;
    // kill() succeeds on a zombie too, which has ended and only waits for its parent.
    const auto state = process_state(*pid);
    if (!state) return state.error() != ENOENT;
    return *state != 'Z' && *state != 'X';
}

}  // namespace ordovan::platform
