// The single-instance pipe on Windows: the name held from before the server listens, the
// messages that reach the server, and what the server learns of the sender.
#include "platform/local_message.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>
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

// An instance as Qt's local server adds one: any number of them, the first or not.
UniqueHandle server_instance(const std::string& name) {
    return UniqueHandle(CreateNamedPipeW(
        pipe_path(name).c_str(), PIPE_ACCESS_DUPLEX,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, 0, 0, 3000, nullptr));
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
    auto received = std::async(std::launch::async, [&server] {
        if (!ConnectNamedPipe(server.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            return std::string("ConnectNamedPipe failed");
        }
        std::string text(64, '\0');
        DWORD got = 0;
        if (!ReadFile(server.get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) {
            return std::string("ReadFile failed");
        }
        text.resize(got);
        return text;
    });

    const auto sent = send_local_message(name, "show\n", 5s);
    ASSERT_TRUE(sent) << sent.error();
    ASSERT_EQ(received.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(received.get(), "show\n");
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
        if (!ConnectNamedPipe(server.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            return -1;
        }
        char byte = 0;
        DWORD got = 0;
        // Impersonation needs something read first.
        if (!ReadFile(server.get(), &byte, 1, &got, nullptr) ||
            !ImpersonateNamedPipeClient(server.get())) {
            return -2;
        }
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
