// Local messages on POSIX: a Unix stream socket.
#include "platform/local_message.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace ordovan::platform {

namespace {

std::string system_message(int error) {
    return std::generic_category().message(error);
}

std::expected<void, std::string> send_once(const sockaddr_un& address, std::string_view message) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(system_message(errno));
    std::expected<void, std::string> result;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        result = std::unexpected(system_message(errno));
    } else {
        for (std::size_t sent = 0; sent < message.size();) {
            const ssize_t wrote =
                ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) {
                result = std::unexpected(system_message(errno));
                break;
            }
            sent += static_cast<std::size_t>(wrote);
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

std::expected<void, std::string> send_local_message(const std::string& server_name,
                                                    std::string_view message,
                                                    std::chrono::milliseconds patience) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (server_name.size() >= sizeof address.sun_path) {
        return std::unexpected(fmt::format("{}: path too long for a socket", server_name));
    }
    std::memcpy(address.sun_path, server_name.data(), server_name.size());
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        auto sent = send_once(address, message);
        if (sent || std::chrono::steady_clock::now() >= deadline) return sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct LocalServerName::Held {};

std::expected<LocalServerName, std::string> LocalServerName::claim(
    const std::string& /*server_name*/, std::chrono::milliseconds /*patience*/) {
    return LocalServerName(nullptr);
}

LocalServerName::LocalServerName(std::unique_ptr<Held> held) : held_(std::move(held)) {}
LocalServerName::LocalServerName(LocalServerName&&) noexcept = default;
LocalServerName& LocalServerName::operator=(LocalServerName&&) noexcept = default;
LocalServerName::~LocalServerName() = default;

}  // namespace ordovan::platform
