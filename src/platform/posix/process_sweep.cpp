// The sweep through /proc: only processes of the current user, matched exactly.
#include "platform/process_sweep.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace ordovan::platform {

namespace fs = std::filesystem;

namespace {

// Every process of this user but this one, by id, with its /proc folder.
void for_each_own_process(const std::function<void(pid_t, const fs::path&)>& visit) {
    const uid_t me = ::getuid();
    const pid_t self = ::getpid();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (parsed != std::errc() || end != name.data() + name.size() || pid == self) continue;
        struct stat info {};
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != me) continue;
        visit(pid, entry.path());
    }
}

std::string link_target(const fs::path& link) {
    std::error_code error;
    return fs::read_symlink(link, error).string();
}

std::vector<std::string> command_line(const fs::path& proc) {
    const std::string raw = read_file_bytes(proc / "cmdline").value_or("");
    std::vector<std::string> arguments;
    for (size_t start = 0; start < raw.size();) {
        const size_t end = std::min(raw.find('\0', start), raw.size());
        arguments.emplace_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

bool inside(const fs::path& path, const fs::path& folder) {
    const auto [first, second] = std::ranges::mismatch(folder, path);
    return first == folder.end() && !folder.empty();
}

// The executable's file name; a program whose file was replaced or removed while it ran still
// counts under its name.
std::string executable_name_of(const fs::path& proc) {
    std::string executable = fs::path(link_target(proc / "exe")).filename().string();
    constexpr std::string_view deleted = " (deleted)";
    if (executable.ends_with(deleted)) executable.resize(executable.size() - deleted.size());
    return executable;
}

bool is_backend_python_server(const fs::path& proc, const fs::path& folder) {
    const std::vector<std::string> arguments = command_line(proc);
    if (arguments.empty()) return false;
    const std::string program = fs::path(arguments.front()).filename().string();
    auto names = [&](std::string_view word) {
        return std::ranges::any_of(arguments, [&](const std::string& argument) {
            return argument.find(word) != std::string::npos;
        });
    };
    if (!program.starts_with("python") || !names("uvicorn") || !names("main:app")) return false;
    return inside(fs::path(link_target(proc / "cwd")), folder);
}

fs::path canonical_folder(const fs::path& folder) {
    std::error_code error;
    return fs::weakly_canonical(folder, error);
}

}  // namespace

void end_user_processes_named(std::string_view executable_name) {
    for_each_own_process([&](pid_t pid, const fs::path& proc) {
        if (executable_name_of(proc) == executable_name) ::kill(pid, SIGKILL);
    });
}

void end_backend_python_servers(const fs::path& application_folder) {
    const fs::path folder = canonical_folder(application_folder);
    for_each_own_process([&](pid_t pid, const fs::path& proc) {
        if (is_backend_python_server(proc, folder)) ::kill(pid, SIGKILL);
    });
}

bool swept_as_backend(ProcessId id, std::span<const std::string> executable_names,
                      const fs::path& application_folder) {
    const fs::path proc = "/proc/" + std::to_string(id);
    struct stat info {};
    if (id == ::getpid() || ::stat(proc.c_str(), &info) != 0 || info.st_uid != ::getuid()) {
        return false;
    }
    return std::ranges::find(executable_names, executable_name_of(proc)) !=
               executable_names.end() ||
           is_backend_python_server(proc, canonical_folder(application_folder));
}

}  // namespace ordovan::platform
