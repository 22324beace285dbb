#ifdef _WIN32
// The console of the program that started this one: AttachConsole, then the C streams reopened
// on it.
#include "platform/console.h"

#include <windows.h>

#include <cstdio>

namespace ordovan::platform {

namespace {

// Redirected by whoever started the program (`ordovan > log.txt`, a pipe of a script): such a
// stream already works and stays. A window program's unredirected streams have no handle.
bool redirected(DWORD standard_handle) {
    const DWORD type = GetFileType(GetStdHandle(standard_handle));
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

}  // namespace

void attach_to_parent_console() {
    const bool output_redirected = redirected(STD_OUTPUT_HANDLE);
    const bool error_redirected = redirected(STD_ERROR_HANDLE);
    if (output_redirected && error_redirected) return;
    // Fails when the parent has no console (started from Explorer): nothing to reach then.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!output_redirected) (void)std::freopen("CONOUT$", "w", stdout);
    if (!error_redirected) (void)std::freopen("CONOUT$", "w", stderr);
}

}  // namespace ordovan::platform
#endif
