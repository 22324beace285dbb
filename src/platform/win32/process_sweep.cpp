// The sweep on Windows: the system's own tools, by their full path, and where the one that
// ends python servers is missing (wmic, gone from current Windows 11) or refuses, a snapshot
// of the processes read through the same filter.
#ifdef _WIN32
#include "platform/process_sweep.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>
// clang-format on

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/sweep_commands.h"
#include "platform/win32/process_snapshot.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace ordovan::platform {

namespace fs = std::filesystem;

namespace {

using win32::UniqueHandle;

// The system's folder of programs; nothing when it cannot be told, and then no system tool
// runs: a bare name would be looked up in the current folder first.
std::optional<fs::path> system_folder() {
    std::wstring folder(MAX_PATH, L'\0');
    UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length >= folder.size()) {  // the size it needs
        folder.resize(length);
        length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    if (length == 0 || length >= folder.size()) return std::nullopt;
    folder.resize(length);
    return fs::path(folder);
}

// Runs a system tool without a window, output captured and dropped, to its end. Whether it
// started and ended with 0.
bool run_quietly(ToolCommand command) {
    auto tool = Process::start({.program = std::move(command.program),
                                .arguments = std::move(command.arguments),
                                .output = OutputMode::capture});
    if (!tool) return false;
    const auto ended = tool->wait_with_output();
    return ended && ended->exit_code == 0;
}

// Each process of a snapshot but this one: its id and its executable's file name.
void for_each_other_process(const std::function<void(DWORD, const wchar_t*)>& visit) {
    const DWORD self = GetCurrentProcessId();
    for (const PROCESSENTRY32W& entry : win32::process_snapshot()) {
        if (entry.th32ProcessID != self) visit(entry.th32ProcessID, entry.szExeFile);
    }
}

// The command line the process was started with, from its process parameters (the part of
// their layout that winternl.h gives). Empty when it cannot be read.
std::wstring command_line_of(HANDLE process) {
    using QueryInformation = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    // No import library has it: looked up in ntdll, as its documentation asks.
    static const auto query = reinterpret_cast<QueryInformation>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic{};
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    if (query == nullptr ||
        !NT_SUCCESS(query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr)) ||
        !ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) ||
        !ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters,
                           nullptr)) {
        return {};
    }
    std::wstring line(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, line.data(),
                           line.size() * sizeof(wchar_t), nullptr)) {
        return {};
    }
    return line;
}

std::wstring executable_of(HANDLE process) {
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &length)) return {};
    path.resize(length);
    return path;
}

// Opened for reading its description, and for `more` rights.
UniqueHandle open_process(DWORD id, DWORD more = 0) {
    return UniqueHandle(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | more, FALSE, id));
}

ProcessDescription description(HANDLE process, const wchar_t* name) {
    return {win32::to_utf8(name), win32::to_utf8(executable_of(process)),
            win32::to_utf8(command_line_of(process))};
}

// The folder as the processes' paths and command lines spell it.
std::string windows_text(const fs::path& folder) {
    return path_to_utf8(fs::path(folder).make_preferred());
}

void end_python_servers_in_snapshot(std::string_view folder) {
    for_each_other_process([folder](DWORD id, const wchar_t* name) {
        if (!is_python_interpreter(win32::to_utf8(name))) return;
        const UniqueHandle process = open_process(id, PROCESS_TERMINATE);
        if (process && is_backend_python_server(description(process.get(), name), folder)) {
            TerminateProcess(process.get(), 1);
        }
    });
}

}  // namespace

void end_user_processes_named(std::string_view executable_name) {
    if (auto folder = system_folder()) run_quietly(taskkill_by_name(*folder, executable_name));
}

void end_backend_python_servers(const fs::path& application_folder) {
    const std::string folder = windows_text(application_folder);
    bool done = false;
    if (auto system = system_folder()) {
        done = true;
        for (ToolCommand& command : wmic_python_server_deletes(*system, folder)) {
            done = run_quietly(std::move(command)) && done;
        }
    }
    if (!done) end_python_servers_in_snapshot(folder);
}

bool swept_as_backend(ProcessId id, std::span<const std::string> executable_names,
                      const fs::path& application_folder) {
    bool swept = false;
    for_each_other_process([&](DWORD process_id, const wchar_t* name) {
        if (static_cast<ProcessId>(process_id) != id) return;
        const std::string file_name = win32::to_utf8(name);
        if (std::ranges::find(executable_names, file_name) != executable_names.end()) {
            swept = true;
        } else if (is_python_interpreter(file_name)) {
            const UniqueHandle process = open_process(process_id);
            swept = process && is_backend_python_server(description(process.get(), name),
                                                        windows_text(application_folder));
        }
    });
    return swept;
}

}  // namespace ordovan::platform
#endif
