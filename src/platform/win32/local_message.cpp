#ifdef _WIN32
// Local messages on Windows: a named pipe (\\.\pipe\<name>), as Qt's local server makes it.
#include "platform/local_message.h"

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "platform/win32/process_owner.h"
#include "platform/win32/system_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace ordovan::platform {

using win32::UniqueHandle;

namespace {

using Clock = std::chrono::steady_clock;

std::wstring pipe_path(const std::string& server_name) {
    return L"\\\\.\\pipe\\" + win32::to_wide(server_name);
}

// The client's rights go with its connection as an identity the server may read, never use.
constexpr DWORD client_security = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

// Qt's local server adds its instances with this mode, buffers and time-out; the first instance
// takes the same.
constexpr DWORD pipe_mode = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT;
constexpr DWORD default_timeout_ms = 3000;

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

std::unexpected<std::string> failure(const std::string& server_name, std::string_view call,
                                     DWORD error = GetLastError()) {
    return std::unexpected(
        fmt::format("{}: {}: {}", server_name, call, win32::system_error(error).message()));
}

// A security descriptor that gives this user every right on the pipe (connecting, adding
// instances) and nobody else any. It is the pipe's, whatever its later instances ask for, so it
// also keeps out clients on other machines (the network logons), which Qt's instances would take.
std::expected<LocalMemory, std::string> user_only_security(const std::string& server_name) {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        return failure(server_name, "OpenProcessToken");
    }
    const UniqueHandle token(opened);
    auto user = win32::token_user_sid(token.get());
    if (!user) return std::unexpected(server_name + ": " + user.error());
    const std::wstring text = L"D:P(D;;GA;;;NU)(A;;GA;;;" + *user + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return failure(server_name, "ConvertStringSecurityDescriptorToSecurityDescriptorW");
    }
    return LocalMemory(descriptor);
}

DWORD milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
}

// Writes the message, waiting no later than the deadline for the server to take it: Qt's pipes
// have no buffer, so a write waits for the server's read, and a server whose thread is busy
// would otherwise hold the sender without end.
std::expected<void, std::string> write_before(HANDLE pipe, std::string_view message,
                                              Clock::time_point deadline,
                                              const std::string& server_name) {
    const UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) return failure(server_name, "CreateEventW");
    OVERLAPPED write{};
    write.hEvent = done.get();
    if (!WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), nullptr, &write) &&
        GetLastError() != ERROR_IO_PENDING) {
        return failure(server_name, "WriteFile");
    }
    const bool in_time =
        WaitForSingleObject(done.get(), milliseconds_until(deadline)) == WAIT_OBJECT_0;
    if (!in_time) CancelIoEx(pipe, &write);
    // Waited for even once cancelled: the system writes into `write` until then.
    DWORD written = 0;
    if (!GetOverlappedResult(pipe, &write, &written, TRUE)) {
        const DWORD error = GetLastError();
        if (error == ERROR_OPERATION_ABORTED) {
            return std::unexpected(server_name + ": the running program did not read the message");
        }
        return failure(server_name, "WriteFile", error);
    }
    return {};
}

}  // namespace

std::expected<void, std::string> send_local_message(const std::string& server_name,
                                                    std::string_view message,
                                                    std::chrono::milliseconds patience) {
    const std::wstring pipe = pipe_path(server_name);
    const auto deadline = Clock::now() + patience;
    UniqueHandle pipe_end;
    while (true) {
        pipe_end = UniqueHandle(CreateFileW(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            client_security | FILE_FLAG_OVERLAPPED, nullptr));
        if (pipe_end) break;
        const DWORD error = GetLastError();
        if (Clock::now() >= deadline) return failure(server_name, "CreateFileW", error);
        // Every instance busy: wait for one; no server yet: try again shortly.
        if (error == ERROR_PIPE_BUSY) {
            WaitNamedPipeW(pipe.c_str(), 50);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // This launch holds the foreground, which Windows gives the server only if this launch lets
    // it: without that, the window the server brings forward only flashes in the taskbar.
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(pipe_end.get(), &server)) AllowSetForegroundWindow(server);
    return write_before(pipe_end.get(), message, deadline, server_name);
}

struct LocalServerName::Held {
    UniqueHandle first_instance;
    UniqueHandle its_client;
};

std::expected<LocalServerName, std::string> LocalServerName::claim(
    const std::string& server_name, std::chrono::milliseconds patience) {
    auto security = user_only_security(server_name);
    if (!security) return std::unexpected(security.error());
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security->get(), FALSE};
    const std::wstring pipe = pipe_path(server_name);
    const auto deadline = Clock::now() + patience;
    while (true) {
        UniqueHandle first(CreateNamedPipeW(
            pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE, pipe_mode,
            PIPE_UNLIMITED_INSTANCES, 0, 0, default_timeout_ms, &attributes));
        if (first) {
            // Connected to the claim itself, the first instance never takes a message meant for
            // the server. A later launch that came in first is cut off instead, which leaves the
            // instance unable to take another.
            UniqueHandle client(CreateFileW(pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                            client_security, nullptr));
            if (!client) DisconnectNamedPipe(first.get());
            return LocalServerName(std::make_unique<Held>(std::move(first), std::move(client)));
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED) return failure(server_name, "CreateNamedPipeW", error);
        if (Clock::now() >= deadline) {
            return std::unexpected(fmt::format(
                "{}: a pipe of this name exists, made by another program", server_name));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

LocalServerName::LocalServerName(std::unique_ptr<Held> held) : held_(std::move(held)) {}
LocalServerName::LocalServerName(LocalServerName&&) noexcept = default;
LocalServerName& LocalServerName::operator=(LocalServerName&&) noexcept = default;
LocalServerName::~LocalServerName() = default;

}  // namespace ordovan::platform
#endif
