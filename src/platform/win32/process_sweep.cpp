// The sweep on Windows: the processes of one snapshot through one filter (sweep_filter.h), the
// shell's own session and user only, each ended through the handle it was read from.
#ifdef _WIN32
#include "platform/process_sweep.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>
// clang-format on

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/sweep_filter.h"
#include "platform/win32/process_owner.h"
#include "platform/win32/process_snapshot.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace ordovan::platform {

namespace fs = std::filesystem;

namespace {

using win32::UniqueHandle;

// Success as the native calls' documentation tells it (not every SDK's winternl.h has
// NT_SUCCESS).
bool succeeded(NTSTATUS status) {
    return status >= 0;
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
        !succeeded(query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr)) ||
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

// A process of the snapshot that the sweep may end, opened to be read and ended.
struct Candidate {
    DWORD id = 0;
    UniqueHandle handle;
    SnapshotProcess process;
};

SnapshotProcess read_process(HANDLE process, const std::string& snapshot_name) {
    // The id may name a newer process than the snapshot's: what counts is what the handle opens.
    const std::wstring executable = executable_of(process);
    const std::string name =
        executable.empty() ? snapshot_name : path_to_utf8(fs::path(executable).filename());
    return {{name, win32::to_utf8(executable), win32::to_utf8(command_line_of(process))},
            win32::process_owner(process)};
}

// The processes of one snapshot but this one whose names may make them targets. A process the
// shell may not open (another user's) is none of them.
std::vector<Candidate> candidates(const SweepTargets& targets) {
    std::vector<Candidate> found;
    const DWORD self = GetCurrentProcessId();
    for (const PROCESSENTRY32W& entry : win32::process_snapshot()) {
        const std::string name = win32::to_utf8(entry.szExeFile);
        if (entry.th32ProcessID == self || !may_be_swept(name, targets)) continue;
        UniqueHandle process(
            OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE, FALSE,
                        entry.th32ProcessID));
        if (!process) continue;
        SnapshotProcess read = read_process(process.get(), name);
        found.push_back({entry.th32ProcessID, std::move(process), std::move(read)});
    }
    return found;
}

std::optional<ProcessOwner> own_owner() {
    return win32::process_owner(GetCurrentProcess());
}

void end_swept(const SweepTargets& targets) {
    const auto self = own_owner();
    if (!self) return;  // nobody can be told to be ours
    for (const Candidate& candidate : candidates(targets)) {
        if (is_swept(candidate.process, *self, targets)) {
            TerminateProcess(candidate.handle.get(), 1);
        }
    }
}

// The folder as the processes' paths and command lines spell it.
std::string windows_text(const fs::path& folder) {
    return path_to_utf8(fs::path(folder).make_preferred());
}

}  // namespace

void end_user_processes_named(std::string_view executable_name) {
    const std::string names[] = {std::string(executable_name)};
    end_swept({names, {}});
}

void end_backend_python_servers(const fs::path& application_folder) {
    const std::string folder = windows_text(application_folder);
    end_swept({{}, folder});
}

bool swept_as_backend(ProcessId id, std::span<const std::string> executable_names,
                      const fs::path& application_folder) {
    const auto self = own_owner();
    if (!self) return false;
    const std::string folder = windows_text(application_folder);
    const SweepTargets targets{executable_names, folder};
    const auto found = candidates(targets);
    return std::ranges::any_of(found, [&](const Candidate& candidate) {
        return static_cast<ProcessId>(candidate.id) == id &&
               is_swept(candidate.process, *self, targets);
    });
}

}  // namespace ordovan::platform
#endif
