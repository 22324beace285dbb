#ifdef _WIN32
// Local messages on Windows: a named pipe (\\.\pipe\<name>), as Qt's local server makes it.
#include "platform/local_message.h"

#include <windows.h>

#include <thread>

#include <fmt/format.h>

#include "platform/win32/wide_text.h"

namespace ordovan::platform {

std::expected<void, std::string> send_local_message(const std::string& server_name,
                                                    std::string_view message,
                                                    std::chrono::milliseconds patience) {
    const std::wstring pipe = L"\\\\.\\pipe\\" + win32::to_wide(server_name);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    HANDLE handle = INVALID_HANDLE_VALUE;
    while (true) {
        handle = CreateFileW(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE) break;
        const DWORD error = GetLastError();
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::unexpected(fmt::format("{}: CreateFileW failed ({})", server_name, error));
        }
        // Every instance busy: wait for one; no server yet: try again shortly.
        if (error == ERROR_PIPE_BUSY) {
            WaitNamedPipeW(pipe.c_str(), 50);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(handle, message.data(), static_cast<DWORD>(message.size()), &written,
                              nullptr);
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!ok) return std::unexpected(fmt::format("{}: WriteFile failed ({})", server_name, error));
    return {};
}

}  // namespace ordovan::platform
#endif
