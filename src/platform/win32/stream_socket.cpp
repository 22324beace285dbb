#ifdef _WIN32
#include "platform/stream_socket.h"

#include "platform/socket_address.h"

#include <mstcpip.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace ordovan::platform {

namespace {

bool winsock_started() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

enum class Direction { read, write };

// Whether the socket became ready before `deadline`. A connection that failed is reported in the
// exception set (select, unlike WSAPoll on older systems, reports it).
bool wait_for(SOCKET socket, Direction direction, SteadyTime deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const long long micros = std::min<long long>(left.count(), 60'000'000);
    timeval timeout{static_cast<long>(micros / 1'000'000), static_cast<long>(micros % 1'000'000)};
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    const int count = ::select(0, direction == Direction::read ? &ready : nullptr,
                               direction == Direction::write ? &ready : nullptr, &failed, &timeout);
    if (count == 0 && std::chrono::steady_clock::now() < deadline) {
        return wait_for(socket, direction, deadline);
    }
    return count > 0 && !FD_ISSET(socket, &failed);
}

std::expected<std::size_t, SocketError> transferred(int result) {
    if (result != SOCKET_ERROR) return static_cast<std::size_t>(result);
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK || error == WSAEINTR)
        return std::unexpected(SocketError::not_ready);
    return std::unexpected(SocketError::failed);
}

int bounded_length(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

bool is_loopback(const addrinfo& address) {
    if (address.ai_family == AF_INET) {
        const auto& v4 = *reinterpret_cast<const sockaddr_in*>(address.ai_addr);
        return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
    }
    const auto& v6 = *reinterpret_cast<const sockaddr_in6*>(address.ai_addr);
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
}

// Windows answers a refused connection by sending its SYN again, twice, which makes a refusal
// on the loopback take two seconds; nothing is lost on the loopback, so nothing is sent again.
// Systems that do not know the option connect as before.
void refuse_loopback_at_once(SOCKET socket, const addrinfo& address) {
    if (!is_loopback(address)) return;
    TCP_INITIAL_RTO_PARAMETERS parameters{TCP_INITIAL_RTO_UNSPECIFIED_RTT,
                                          TCP_INITIAL_RTO_NO_SYN_RETRANSMISSIONS};
    DWORD returned = 0;
    (void)WSAIoctl(socket, SIO_TCP_INITIAL_RTO, &parameters, sizeof parameters, nullptr, 0,
                   &returned, nullptr, nullptr);
}

}  // namespace

std::optional<StreamSocket> StreamSocket::connect(const std::string& host, int port,
                                                  SteadyTime deadline) {
    if (!winsock_started()) return std::nullopt;
    const Addresses addresses = stream_addresses(host, port);
    for (const addrinfo* address = addresses.get(); address != nullptr;
         address = address->ai_next) {
        StreamSocket socket(WSASocketW(address->ai_family, address->ai_socktype,
                                       address->ai_protocol, nullptr, 0,
                                       WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
        if (socket.native_ == INVALID_SOCKET) continue;
        u_long non_blocking = 1;
        if (ioctlsocket(socket.native_, FIONBIO, &non_blocking) != 0) continue;
        refuse_loopback_at_once(socket.native_, *address);
        if (::connect(socket.native_, address->ai_addr, static_cast<int>(address->ai_addrlen)) ==
            0) {
            return socket;
        }
        if (WSAGetLastError() == WSAEWOULDBLOCK && socket.wait_writable(deadline)) return socket;
    }
    return std::nullopt;
}

StreamSocket::StreamSocket(StreamSocket&& other) noexcept
    : native_(std::exchange(other.native_, INVALID_SOCKET)) {}

StreamSocket::~StreamSocket() {
    if (native_ != INVALID_SOCKET) ::closesocket(native_);
}

std::optional<ConnectionEnds> StreamSocket::ends() const {
    return connection_ends(native_);
}

bool StreamSocket::wait_writable(SteadyTime deadline) const {
    return wait_for(native_, Direction::write, deadline);
}

bool StreamSocket::wait_readable(SteadyTime deadline) const {
    return wait_for(native_, Direction::read, deadline);
}

std::expected<std::size_t, SocketError> StreamSocket::send_some(std::string_view data) {
    return transferred(::send(native_, data.data(), bounded_length(data.size()), 0));
}

std::expected<std::size_t, SocketError> StreamSocket::receive_some(std::span<char> into) {
    return transferred(::recv(native_, into.data(), bounded_length(into.size()), 0));
}

}  // namespace ordovan::platform
#endif
