#include "pause_child.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern "C" char** environ;
#endif

namespace ordovan::demo::ombrel {

#ifdef _WIN32

std::expected<void, std::string> hold_with_child(
    const std::function<void(std::int64_t child)>& started) {
    std::wstring program(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return std::unexpected("chemin du programme introuvable");
    program.resize(length);
    std::wstring command_line = L"\"" + program + L"\" __pause";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The child shares the standard handles, as a real tool's helper would.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &info)) {
        return std::unexpected("CreateProcessW : erreur " + std::to_string(GetLastError()));
    }
    CloseHandle(info.hThread);
    started(static_cast<std::int64_t>(info.dwProcessId));
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    return {};
}

std::int64_t own_process_id() {
    return GetCurrentProcessId();
}

#else

std::expected<void, std::string> hold_with_child(
    const std::function<void(std::int64_t child)>& started) {
    std::string program = "/proc/self/exe";
    std::string name = "ombrel";
    std::string argument = pause_argument;
    std::vector<char*> arguments{name.data(), argument.data(), nullptr};
    pid_t child = 0;
    // The child shares the standard streams, as a real tool's helper would.
    const int failure =
        ::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ);
    if (failure != 0)
        return std::unexpected(std::string("posix_spawn : ") + std::strerror(failure));
    started(child);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {};
}

std::int64_t own_process_id() {
    return ::getpid();
}

#endif

}  // namespace ordovan::demo::ombrel
