#include "platform/stream_socket.h"

#include "platform/socket_address.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ordovan::platform {

namespace {

constexpr int no_socket = -1;

// Whether the descriptor became ready for `events` before `deadline`.
bool wait_for(int descriptor, short events, SteadyTime deadline) {
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{descriptor, events, 0};
        const int ready =
            ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

std::expected<std::size_t, SocketError> transferred(ssize_t result) {
    if (result >= 0) return static_cast<std::size_t>(result);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
        return std::unexpected(SocketError::not_ready);
    }
    return std::unexpected(SocketError::failed);
}

}  // namespace

std::optional<StreamSocket> StreamSocket::connect(const std::string& host, int port,
                                                  SteadyTime deadline) {
    const Addresses addresses = stream_addresses(host, port);
    for (const addrinfo* address = addresses.get(); address != nullptr;
         address = address->ai_next) {
        StreamSocket socket(
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (socket.native_ == no_socket) continue;
        if (::connect(socket.native_, address->ai_addr, address->ai_addrlen) == 0) return socket;
        if (errno != EINPROGRESS || !socket.wait_writable(deadline)) continue;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.native_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
            return socket;
        }
    }
    return std::nullopt;
}

StreamSocket::StreamSocket(StreamSocket&& other) noexcept
    : native_(std::exchange(other.native_, no_socket)) {}

StreamSocket::~StreamSocket() {
    if (native_ != no_socket) ::close(native_);
}

std::optional<ConnectionEnds> StreamSocket::ends() const {
    return connection_ends(native_);
}

bool StreamSocket::wait_writable(SteadyTime deadline) const {
    return wait_for(native_, POLLOUT, deadline);
}

bool StreamSocket::wait_readable(SteadyTime deadline) const {
    return wait_for(native_, POLLIN, deadline);
}

std::expected<std::size_t, SocketError> StreamSocket::send_some(std::string_view data) {
    return transferred(::send(native_, data.data(), data.size(), MSG_NOSIGNAL));
}

std::expected<std::size_t, SocketError> StreamSocket::receive_some(std::span<char> into) {
    return transferred(::recv(native_, into.data(), into.size(), 0));
}

}  // namespace ordovan::platform
