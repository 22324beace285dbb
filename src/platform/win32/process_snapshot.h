// The system's processes at one moment, as a Tool Help snapshot lists them.
#pragma once

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <vector>

#include "platform/win32/unique_handle.h"

namespace ordovan::platform::win32 {

// Every process of one snapshot; none when the snapshot cannot be taken.
inline std::vector<PROCESSENTRY32W> process_snapshot() {
    std::vector<PROCESSENTRY32W> processes;
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        processes.push_back(entry);
    }
    return processes;
}

}  // namespace ordovan::platform::win32
#endif
