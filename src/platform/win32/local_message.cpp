#ifdef _WIN32
// Local messages on Windows: a named pipe (\\.\pipe\<name>), as Qt's local server makes it.
#include "platform/local_message.h"

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <cstddef>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace ordovan::platform {

using win32::UniqueHandle;

namespace {

std::wstring pipe_path(const std::string& server_name) {
    return L"\\\\.\\pipe\\" + win32::to_wide(server_name);
}

// The client's rights go with its connection as an identity the server may read, never use.
constexpr DWORD client_security = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

// What every instance of a pipe must share with its first: Qt's local server adds its
// instances with these.
constexpr DWORD pipe_mode =
    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
constexpr DWORD default_timeout_ms = 3000;

struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

std::unexpected<std::string> failure(const std::string& server_name, std::string_view call) {
    return std::unexpected(fmt::format("{}: {} failed ({})", server_name, call, GetLastError()));
}

// A security descriptor that gives this user every right on the pipe (connecting, adding
// instances) and nobody else any.
std::expected<LocalMemory, std::string> user_only_security(const std::string& server_name) {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        return failure(server_name, "OpenProcessToken");
    }
    const UniqueHandle token(opened);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<std::byte> user(size);
    if (!GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) {
        return failure(server_name, "GetTokenInformation");
    }
    wchar_t* sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &sid)) {
        return failure(server_name, "ConvertSidToStringSidW");
    }
    const LocalMemory sid_text(sid);
    const std::wstring text = L"D:P(A;;GA;;;" + std::wstring(sid) + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return failure(server_name, "ConvertStringSecurityDescriptorToSecurityDescriptorW");
    }
    return LocalMemory(descriptor);
}

}  // namespace

std::expected<void, std::string> send_local_message(const std::string& server_name,
                                                    std::string_view message,
                                                    std::chrono::milliseconds patience) {
    const std::wstring pipe = pipe_path(server_name);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    UniqueHandle pipe_end;
    while (true) {
        pipe_end = UniqueHandle(CreateFileW(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            client_security, nullptr));
        if (pipe_end) break;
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
    if (!WriteFile(pipe_end.get(), message.data(), static_cast<DWORD>(message.size()), &written,
                   nullptr)) {
        return std::unexpected(
            fmt::format("{}: WriteFile failed ({})", server_name, GetLastError()));
    }
    return {};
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
    const auto deadline = std::chrono::steady_clock::now() + patience;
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
        if (error != ERROR_ACCESS_DENIED) return failure(server_name, "CreateNamedPipeW");
        if (std::chrono::steady_clock::now() >= deadline) {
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
