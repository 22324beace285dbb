// Child processes on Windows: CreateProcessW with pipes and a sorted environment block, each
// child in a job object of its own; the trees of other processes end from a process snapshot.
#ifdef _WIN32
#include "platform/process.h"
#include "platform/environment.h"
#include "platform/process_options.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/output_lines.h"
#include "platform/paths.h"
#include "platform/port_listeners.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace ordovan::platform {

namespace {

using win32::UniqueHandle;

std::string system_message(DWORD error) {
    struct LocalFreer {
        void operator()(wchar_t* text) const { LocalFree(text); }
    };
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreer> owned(buffer);
    if (length == 0) return "error " + std::to_string(error);
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.remove_suffix(1);
    return win32::to_utf8(text);
}

std::unexpected<std::string> failure(std::string_view what, DWORD error = GetLastError()) {
    return std::unexpected(std::string(what) + ": " + system_message(error));
}

std::expected<void, std::string> check_options(const ProcessOptions& options) {
    if (options.program.empty()) return std::unexpected("no program given");
    // The program goes into the command line in quotes, which a name cannot escape.
    if (options.program.native().find(L'"') != std::wstring::npos ||
        options.program.native().find(L'\0') != std::wstring::npos) {
        return std::unexpected("invalid program name " + path_to_utf8(options.program));
    }
    if (auto handled = check_output_handler(options); !handled) return handled;
    return check_arguments_and_environment(options);
}

// The quoting that CommandLineToArgvW and the C runtime undo: backslashes are literal unless
// they precede a quote, where they are doubled and the quote escaped.
void append_argument(std::wstring& line, std::wstring_view argument) {
    line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring command_line(const ProcessOptions& options) {
    // The program name is parsed by other rules (no escapes at all), hence plain quotes.
    std::wstring line = L"\"" + options.program.native() + L"\"";
    for (const auto& argument : options.arguments)
        append_argument(line, win32::to_wide(argument));
    return line;
}

// Environment names compare without case, by code unit, as CreateProcessW wants them sorted.
struct NameLess {
    bool operator()(const std::wstring& left, const std::wstring& right) const {
        return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                    static_cast<int>(right.size()), TRUE) == CSTR_LESS_THAN;
    }
};

std::wstring environment_block(const ProcessOptions& options) {
    std::map<std::wstring, std::wstring, NameLess> variables;
    struct BlockFreer {
        void operator()(wchar_t* block) const { FreeEnvironmentStringsW(block); }
    };
    const std::unique_ptr<wchar_t, BlockFreer> block(GetEnvironmentStringsW());
    for (const wchar_t* entry = block.get(); entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // Names of the per-drive folders start with '=' ("=C:=C:\work").
        const auto split = text.find(L'=', 1);
        if (split == std::wstring_view::npos) continue;
        variables.emplace(text.substr(0, split), text.substr(split + 1));
    }
    // What the shell set for its own libraries is not the children's.
    for (const auto& [name, before] : environment_before_own_settings()) {
        variables.erase(win32::to_wide(name));
        if (before) variables.emplace(win32::to_wide(name), win32::to_wide(*before));
    }
    for (const auto& [name, value] : options.set_environment) {
        // Erased first, so the new spelling of the name replaces one in other case.
        variables.erase(win32::to_wide(name));
        variables.emplace(win32::to_wide(name), win32::to_wide(value));
    }
    for (const auto& name : options.remove_environment)
        variables.erase(win32::to_wide(name));

    std::wstring result;
    for (const auto& [name, value] : variables) {
        result += name;
        result += L'=';
        result += value;
        result += L'\0';
    }
    result += L'\0';
    if (variables.empty()) result += L'\0';
    return result;
}

std::expected<UniqueHandle, std::string> open_null() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle null(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                  0, nullptr));
    if (!null) return failure("cannot open the null device");
    return null;
}

// An inheritable copy of the shell's standard handle, or the null device when it has none.
std::expected<UniqueHandle, std::string> inherited(DWORD which) {
    const HANDLE own = GetStdHandle(which);
    if (own == nullptr || own == INVALID_HANDLE_VALUE) return open_null();
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return open_null();
    }
    return UniqueHandle(copy);
}

struct Pipe {
    UniqueHandle reader;
    UniqueHandle writer;
};

std::expected<Pipe, std::string> make_pipe() {
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader, &writer, nullptr, 0)) return failure("cannot create a pipe");
    Pipe pipe{UniqueHandle(reader), UniqueHandle(writer)};
    // Only the child's end is inheritable; the handle list keeps it out of other children.
    if (!SetHandleInformation(writer, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        return failure("cannot create a pipe");
    }
    return pipe;
}

// The child's three standard handles, and the shell's reading ends when captured.
struct ChildStreams {
    UniqueHandle input;
    UniqueHandle output;
    UniqueHandle error;
    UniqueHandle output_reader;
    UniqueHandle error_reader;
};

std::expected<ChildStreams, std::string> child_streams(OutputMode mode) {
    ChildStreams streams;
    auto input = mode == OutputMode::inherit ? inherited(STD_INPUT_HANDLE) : open_null();
    if (!input) return std::unexpected(input.error());
    streams.input = std::move(*input);
    if (piped(mode)) {
        auto output = make_pipe();
        if (!output) return std::unexpected(output.error());
        auto error = make_pipe();
        if (!error) return std::unexpected(error.error());
        streams.output = std::move(output->writer);
        streams.output_reader = std::move(output->reader);
        streams.error = std::move(error->writer);
        streams.error_reader = std::move(error->reader);
        return streams;
    }
    auto output = mode == OutputMode::inherit ? inherited(STD_OUTPUT_HANDLE) : open_null();
    if (!output) return std::unexpected(output.error());
    auto error = mode == OutputMode::inherit ? inherited(STD_ERROR_HANDLE) : open_null();
    if (!error) return std::unexpected(error.error());
    streams.output = std::move(*output);
    streams.error = std::move(*error);
    return streams;
}

// Limits what the child inherits to its three standard handles (PROC_THREAD_ATTRIBUTE_LIST).
class InheritedHandles {
public:
    explicit InheritedHandles(const ChildStreams& streams)
        : handles_{streams.input.get(), streams.output.get(), streams.error.get()} {}
    ~InheritedHandles() {
        if (ready_) DeleteProcThreadAttributeList(list());
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    std::expected<LPPROC_THREAD_ATTRIBUTE_LIST, std::string> prepare() {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        if (!InitializeProcThreadAttributeList(list(), 1, 0, &size)) {
            return failure("cannot prepare the child's handles");
        }
        ready_ = true;
        if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                       handles_.data(), handles_.size() * sizeof(HANDLE), nullptr,
                                       nullptr)) {
            return failure("cannot prepare the child's handles");
        }
        return list();
    }

private:
    LPPROC_THREAD_ATTRIBUTE_LIST list() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    }

    std::array<HANDLE, 3> handles_;  // read by CreateProcessW, so it lives as long as the list
    std::vector<std::byte> storage_;
    bool ready_ = false;
};

// Anonymous pipes cannot be waited on: the reader looks at them, sooner while lines come.
constexpr DWORD quickest_look_ms = 10;
constexpr DWORD slowest_look_ms = 250;

// Reads what the pipe holds without waiting for more: the bytes (possibly none), or nothing at
// the end of the stream (the child and every inheritor closed their end).
std::optional<std::string> read_available(HANDLE pipe) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return std::nullopt;
    std::string bytes(std::min<DWORD>(available, 64 * 1024), '\0');
    if (bytes.empty()) return bytes;
    DWORD got = 0;
    if (!ReadFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
        return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}

// The body of a StreamReader's thread: hands over the lines of both pipes until they end, or,
// once `stop` is set, until they hold nothing more.
void read_lines(UniqueHandle output, UniqueHandle error, HANDLE stop,
                const OutputLineHandler& handler) {
    OutputLineSplitter output_lines(Stream::output, handler);
    OutputLineSplitter error_lines(Stream::error, handler);
    const std::array<std::pair<UniqueHandle*, OutputLineSplitter*>, 2> streams{
        {{&output, &output_lines}, {&error, &error_lines}}};
    bool finishing = false;
    std::size_t read_while_finishing = 0;
    DWORD look_ms = quickest_look_ms;
    while ((output || error) && read_while_finishing <= finishing_read_limit) {
        bool got_any = false;
        for (auto [pipe, lines] : streams) {
            if (!*pipe) continue;
            const auto bytes = read_available(pipe->get());
            if (!bytes) {
                pipe->reset();
                continue;
            }
            lines->feed(*bytes);
            got_any = got_any || !bytes->empty();
            if (finishing) read_while_finishing += bytes->size();
        }
        if (got_any) {
            look_ms = quickest_look_ms;
            continue;
        }
        if (finishing) break;
        finishing = WaitForSingleObject(stop, look_ms) == WAIT_OBJECT_0;
        look_ms = std::min(look_ms * 2, slowest_look_ms);
    }
    output_lines.finish();
    error_lines.finish();
}

// Reads a child's two pipes on a thread of its own and hands over their lines.
class StreamReader {
public:
    StreamReader(UniqueHandle output, UniqueHandle error, UniqueHandle stop,
                 OutputLineHandler handler)
        : stop_(std::move(stop)),
          thread_([output = std::move(output), error = std::move(error), stop = stop_.get(),
                   handler = std::move(handler)]() mutable {
              read_lines(std::move(output), std::move(error), stop, handler);
          }) {}
    ~StreamReader() { finish(); }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Hands over what the pipes hold now, then stops: once the child has ended, the last of
    // what it wrote.
    void finish() {
        std::lock_guard guard(lock_);
        SetEvent(stop_.get());
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex lock_;
    UniqueHandle stop_;  // outlives the thread, which the destructor joins
    std::thread thread_;
};

std::expected<std::string, std::string> read_all(HANDLE pipe) {
    std::string text;
    std::array<char, 64 * 1024> buffer;
    DWORD got = 0;
    while (ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
        text.append(buffer.data(), got);
    }
    // The end of the stream: the child (and every inheritor) closed its end.
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) return text;
    return failure("cannot read the output of the child", error);
}

// The job of each child started here, by the child's id. A job holds the child and every
// process it starts, so its tree ends with the job. A job whose processes have all ended holds
// nobody, even once its id names another process. The handles close when the shell ends, which
// ends the jobs of every child linked to the shell's life.
class ChildJobs {
public:
    static ChildJobs& instance() {
        static ChildJobs jobs;
        return jobs;
    }

    void add(DWORD id, UniqueHandle job) {
        std::scoped_lock guard(lock_);
        std::erase_if(jobs_, [](const auto& entry) { return !has_processes(entry.second.get()); });
        jobs_.insert_or_assign(id, std::move(job));
    }

    // Whether the id is a child started here, whose job has then been ended.
    std::optional<std::expected<void, std::string>> terminate(DWORD id) {
        std::scoped_lock guard(lock_);
        const auto found = jobs_.find(id);
        if (found == jobs_.end()) return std::nullopt;
        if (!TerminateJobObject(found->second.get(), 1)) {
            return failure("cannot end the processes of the child " + std::to_string(id));
        }
        return std::expected<void, std::string>{};
    }

private:
    static bool has_processes(HANDLE job) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        return !QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                          sizeof accounting, nullptr) ||
               accounting.ActiveProcesses > 0;
    }

    std::mutex lock_;
    std::map<DWORD, UniqueHandle> jobs_;
};

std::expected<UniqueHandle, std::string> job_for_child(bool ends_with_shell) {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return failure("cannot create a job for the child");
    if (ends_with_shell) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // What the child starts with CREATE_BREAKAWAY_FROM_JOB (a browser or spreadsheet opened
        // for the user) outlives the shell; nothing leaves unasked (no SILENT_BREAKAWAY_OK).
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
        if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits)) {
            return failure("cannot link the child to the shell");
        }
    }
    return job;
}

// Ends each process of the tree, as a snapshot of the system's processes shows it: for a
// process not started here, so in no job of ours.
void terminate_tree(ProcessId root) {
    for (const ProcessId member : process_tree(root)) {
        const UniqueHandle process(
            OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(member)));
        if (process && TerminateProcess(process.get(), 1)) {
            WaitForSingleObject(process.get(), 5000);
        }
    }
}

}  // namespace

struct Process::Handles {
    UniqueHandle process;
    DWORD id = 0;
    UniqueHandle output;
    UniqueHandle error;
    std::unique_ptr<StreamReader> reader;
};

std::expected<Process, std::string> Process::start(const ProcessOptions& options) {
    if (auto checked = check_options(options); !checked) return std::unexpected(checked.error());
    auto streams = child_streams(options.output);
    if (!streams) return std::unexpected(streams.error());
    UniqueHandle stop_reading;
    if (options.output == OutputMode::stream) {
        stop_reading = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!stop_reading) return failure("cannot create an event");
    }
    InheritedHandles inherited_handles(*streams);
    auto attributes = inherited_handles.prepare();
    if (!attributes) return std::unexpected(attributes.error());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = streams->input.get();
    startup.StartupInfo.hStdOutput = streams->output.get();
    startup.StartupInfo.hStdError = streams->error.get();
    startup.lpAttributeList = *attributes;

    // A bare name goes without an application name, so that CreateProcessW searches for it.
    std::optional<std::wstring> application;
    if (options.program.has_parent_path()) {
        std::error_code ignored;
        application = std::filesystem::absolute(options.program, ignored).native();
        if (application->empty()) application = options.program.native();
    }
    std::wstring line = command_line(options);
    std::wstring environment = environment_block(options);
    std::optional<std::wstring> folder;
    if (options.working_dir) folder = options.working_dir->native();

    auto job = job_for_child(options.ends_with_shell);
    if (!job) return std::unexpected(job.error());

    PROCESS_INFORMATION info{};
    const auto create = [&](DWORD flags) {
        return CreateProcessW(application ? application->c_str() : nullptr, line.data(), nullptr,
                              nullptr, TRUE, flags, environment.data(),
                              folder ? folder->c_str() : nullptr, &startup.StartupInfo, &info);
    };
    // Suspended until it is in its job, so that nothing it starts escapes the job.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED;
    // A program that outlives the shell (a relaunched shell) leaves the job the shell may be in
    // itself, that of whoever started the shell, when that job lets it: ending that job would
    // end it too.
    bool created = !options.ends_with_shell && create(flags | CREATE_BREAKAWAY_FROM_JOB);
    if (!created && (options.ends_with_shell || GetLastError() == ERROR_ACCESS_DENIED)) {
        created = create(flags);
    }
    if (!created) {
        const DWORD error = GetLastError();
        std::string what = "cannot start " + path_to_utf8(options.program);
        if (options.working_dir) what += " in " + path_to_utf8(*options.working_dir);
        return failure(what, error);
    }
    const UniqueHandle thread(info.hThread);
    UniqueHandle process(info.hProcess);
    if (!AssignProcessToJobObject(job->get(), process.get())) {
        const DWORD error = GetLastError();
        TerminateProcess(process.get(), 1);
        return failure("cannot put " + path_to_utf8(options.program) + " in its job", error);
    }
    ChildJobs::instance().add(info.dwProcessId, std::move(*job));
    ResumeThread(thread.get());

    auto handles = std::make_unique<Handles>();
    handles->process = std::move(process);
    handles->id = info.dwProcessId;
    if (stop_reading) {
        handles->reader = std::make_unique<StreamReader>(
            std::move(streams->output_reader), std::move(streams->error_reader),
            std::move(stop_reading), options.on_output_line);
    } else {
        handles->output = std::move(streams->output_reader);
        handles->error = std::move(streams->error_reader);
    }
    // The child's ends close with `streams`, so the readers see the end when the child ends.
    return Process(std::move(handles));
}

Process::Process(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

ProcessId Process::id() const {
    return handles_->id;
}

std::expected<int, std::string> Process::wait() {
    if (WaitForSingleObject(handles_->process.get(), INFINITE) == WAIT_FAILED) {
        return failure("cannot wait for the child");
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(handles_->process.get(), &code)) {
        return failure("cannot read the exit code of the child");
    }
    // Its last lines are handed over before its end is told.
    if (handles_->reader) handles_->reader->finish();
    return static_cast<int>(code);
}

std::expected<ProcessOutput, std::string> Process::wait_with_output() {
    ProcessOutput result;
    // One reader per pipe: a child that fills one pipe while the other is read never blocks.
    std::expected<std::string, std::string> error_text;
    if (handles_->error) {
        std::jthread error_reader([&] { error_text = read_all(handles_->error.get()); });
        if (handles_->output) {
            auto output_text = read_all(handles_->output.get());
            if (!output_text) return std::unexpected(output_text.error());
            result.standard_output = std::move(*output_text);
        }
    }
    if (!error_text) return std::unexpected(error_text.error());
    result.standard_error = std::move(*error_text);
    handles_->output.reset();
    handles_->error.reset();

    auto code = wait();
    if (!code) return std::unexpected(code.error());
    result.exit_code = *code;
    return result;
}

std::expected<std::optional<int>, std::string> Process::try_wait() {
    switch (WaitForSingleObject(handles_->process.get(), 0)) {
        case WAIT_TIMEOUT:
            return std::nullopt;
        case WAIT_OBJECT_0: {
            auto code = wait();
            if (!code) return std::unexpected(code.error());
            return *code;
        }
        default:
            return failure("cannot wait for the child");
    }
}

std::expected<void, std::string> Process::kill() {
    const HANDLE process = handles_->process.get();
    if (TerminateProcess(process, 1)) return {};
    const DWORD error = GetLastError();
    // A child that has ended refuses TerminateProcess with access denied.
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return {};
    return failure("cannot end the child", error);
}

std::expected<void, std::string> kill_process_tree(ProcessId id) {
    if (id <= 0 || id > MAXDWORD) {
        return std::unexpected("invalid process id " + std::to_string(id));
    }
    if (auto ended = ChildJobs::instance().terminate(static_cast<DWORD>(id))) return *ended;
    terminate_tree(id);
    if (process_running(id)) {
        return std::unexpected("cannot end the process " + std::to_string(id));
    }
    return {};
}

bool process_running(ProcessId id) {
    if (id <= 0 || id > MAXDWORD) return false;
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                           static_cast<DWORD>(id)));
    // Access denied: the process exists but belongs to someone else.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    // Not the exit code: a process may end with STILL_ACTIVE (259) as its code.
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// Each child gets its job as it starts: nothing to prepare.
void prepare_child_links() {}

}  // namespace ordovan::platform
#endif
