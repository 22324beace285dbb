// The single-instance pipe on Windows: the name held from before the server listens, the
// messages that reach the server in time, and what the server learns of the sender.
#include "platform/local_message.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>
#include <optional>
#include <random>
#include <string>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "support/wine.h"

namespace ordovan::platform {
namespace {

using namespace std::chrono_literals;
using win32::UniqueHandle;

std::string unique_name() {
    return "ordovan-test-" + std::to_string(std::random_device()());
}

std::wstring pipe_path(const std::string& name) {
    return L"\\\\.\\pipe\\" + win32::to_wide(name);
}

// An instance as Qt's local server adds one (qlocalserver_win.cpp): overlapped, without
// buffers, any number of them, the first or not.
UniqueHandle server_instance(const std::string& name) {
    return UniqueHandle(CreateNamedPipeW(pipe_path(name).c_str(),
                                         PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                         PIPE_UNLIMITED_INSTANCES, 0, 0, 3000, nullptr));
}

// Waits for the overlapped operation that `started` began: its bytes, or nothing if it failed.
std::optional<DWORD> finished(HANDLE server, OVERLAPPED& operation, BOOL started) {
    if (!started && GetLastError() != ERROR_IO_PENDING) return std::nullopt;
    DWORD bytes = 0;
    if (!GetOverlappedResult(server, &operation, &bytes, TRUE)) return std::nullopt;
    return bytes;
}

// Waits for a client on the instance, then reads at most `size` bytes of what it sends.
std::optional<std::string> connect_and_read(HANDLE server, std::size_t size) {
    const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED connect{};
    connect.hEvent = event.get();
    const BOOL connecting = ConnectNamedPipe(server, &connect);
    const bool came_first = !connecting && GetLastError() == ERROR_PIPE_CONNECTED;
    if (!came_first && !finished(server, connect, connecting)) return std::nullopt;
    std::string text(size, '\0');
    OVERLAPPED read{};
    read.hEvent = event.get();
    const auto got = finished(
        server, read, ReadFile(server, text.data(), static_cast<DWORD>(size), nullptr, &read));
    if (!got) return std::nullopt;
    text.resize(*got);
    return text;
}

// A pipe of the name made first by somebody else (here a server that did not claim it) makes
// the claim fail, and says so; so does a second claim of the same name.
TEST(LocalServerName, ANameTakenFirstCannotBeClaimed) {
    if (ordovan::testing::running_under_wine()) {
        GTEST_SKIP() << "Wine makes a first instance of a pipe that exists";
    }
    const std::string squatted = unique_name();
    const UniqueHandle squatter = server_instance(squatted);
    ASSERT_TRUE(squatter);
    auto refused = LocalServerName::claim(squatted, 200ms);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), squatted + ": a pipe of this name exists, made by another program");

    const std::string ours = unique_name();
    auto claimed = LocalServerName::claim(ours, 200ms);
    ASSERT_TRUE(claimed) << claimed.error();
    EXPECT_FALSE(LocalServerName::claim(ours, 200ms));
}

// The server's instances join the claimed pipe and take the messages; the instance that holds
// the name takes none.
TEST(LocalServerName, MessagesReachTheServerThatListensAtTheClaimedName) {
    const std::string name = unique_name();
    auto claimed = LocalServerName::claim(name, 200ms);
    ASSERT_TRUE(claimed) << claimed.error();
    const UniqueHandle server = server_instance(name);
    ASSERT_TRUE(server) << "error " << GetLastError();
    auto received =
        std::async(std::launch::async, [&server] { return connect_and_read(server.get(), 64); });

    const auto sent = send_local_message(name, "show\n", 5s);
    ASSERT_TRUE(sent) << sent.error();
    ASSERT_EQ(received.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(received.get(), "show\n");
}

// A running shell whose thread is too busy to read (its pipe has no buffer) fails the message
// once the sender's patience is spent: the later launch ends instead of waiting for it.
TEST(LocalServerName, AServerThatNeverReadsFailsTheMessageInTime) {
    const std::string name = unique_name();
    auto claimed = LocalServerName::claim(name, 200ms);
    ASSERT_TRUE(claimed) << claimed.error();
    const UniqueHandle server = server_instance(name);
    ASSERT_TRUE(server) << "error " << GetLastError();

    auto sent = std::async(std::launch::async,
                           [&name] { return send_local_message(name, "show\n", 500ms); });
    ASSERT_EQ(sent.wait_for(10s), std::future_status::ready) << "the sender waits for the read";
    const auto outcome = sent.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), name + ": the running program did not read the message");
}

// A server may learn who sent a message, but cannot act as the sender.
TEST(LocalServerName, TheServerMayIdentifyTheSenderOnly) {
    if (ordovan::testing::running_under_wine()) {
        GTEST_SKIP() << "Wine's pipe server never gets to impersonate the client";
    }
    const std::string name = unique_name();
    const UniqueHandle server = server_instance(name);
    ASSERT_TRUE(server);
    auto level = std::async(std::launch::async, [&server]() -> int {
        // Impersonation needs something read first.
        if (!connect_and_read(server.get(), 1)) return -1;
        if (!ImpersonateNamedPipeClient(server.get())) return -2;
        HANDLE opened = nullptr;
        SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
        DWORD size = 0;
        const bool read =
            OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &opened) &&
            GetTokenInformation(opened, TokenImpersonationLevel, &level, sizeof level, &size);
        const UniqueHandle token(opened);
        RevertToSelf();
        return read ? static_cast<int>(level) : -3;
    });

    ASSERT_TRUE(send_local_message(name, "show\n", 5s));
    ASSERT_EQ(level.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(level.get(), static_cast<int>(SecurityIdentification));
}

}  // namespace
}  // namespace ordovan::platform
