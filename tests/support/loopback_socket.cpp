#include "support/loopback_socket.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>
#include <utility>

namespace ordovan::testing {

namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr std::intptr_t no_socket = static_cast<std::intptr_t>(INVALID_SOCKET);
constexpr int send_shutdown = SD_SEND;
using AddressLength = int;

std::intptr_t open_socket() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return no_socket;
    return static_cast<std::intptr_t>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

void close_native(std::intptr_t handle) { ::closesocket(static_cast<NativeSocket>(handle)); }
#else
using NativeSocket = int;
constexpr std::intptr_t no_socket = -1;
constexpr int send_shutdown = SHUT_WR;
using AddressLength = socklen_t;

std::intptr_t open_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

void close_native(std::intptr_t handle) { ::close(static_cast<NativeSocket>(handle)); }
#endif

NativeSocket native(std::intptr_t handle) { return static_cast<NativeSocket>(handle); }

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    return address;
}

}  // namespace

LoopbackSocket LoopbackSocket::bound(bool listening) {
    LoopbackSocket socket(open_socket());
    sockaddr_in address = loopback(0);
    if (!socket.valid() ||
        ::bind(native(socket.handle_), reinterpret_cast<sockaddr*>(&address), sizeof address) !=
            0 ||
        (listening && ::listen(native(socket.handle_), 16) != 0)) {
        throw std::runtime_error("no loopback port could be reserved");
    }
    return socket;
}

LoopbackSocket LoopbackSocket::connected(int port) {
    LoopbackSocket socket(open_socket());
    const sockaddr_in address = loopback(port);
    if (socket.valid() && ::connect(native(socket.handle_),
                                    reinterpret_cast<const sockaddr*>(&address),
                                    sizeof address) != 0) {
        socket.close();
    }
    return socket;
}

LoopbackSocket::LoopbackSocket(LoopbackSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, no_socket)) {}

LoopbackSocket& LoopbackSocket::operator=(LoopbackSocket&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, no_socket);
    }
    return *this;
}

LoopbackSocket::~LoopbackSocket() { close(); }

void LoopbackSocket::close() {
    if (valid()) close_native(std::exchange(handle_, no_socket));
}

bool LoopbackSocket::valid() const { return handle_ != no_socket; }

int LoopbackSocket::port() const {
    sockaddr_in address{};
    AddressLength length = sizeof address;
    if (::getsockname(native(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

LoopbackSocket LoopbackSocket::accept() const {
    return LoopbackSocket(static_cast<std::intptr_t>(::accept(native(handle_), nullptr, nullptr)));
}

std::ptrdiff_t LoopbackSocket::receive(char* data, std::size_t size) const {
    return ::recv(native(handle_), data, static_cast<int>(size), 0);
}

bool LoopbackSocket::send_all(std::string_view data) const {
    while (!data.empty()) {
        const auto sent = ::send(native(handle_), data.data(), static_cast<int>(data.size()), 0);
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void LoopbackSocket::shutdown_sending() const { ::shutdown(native(handle_), send_shutdown); }

}  // namespace ordovan::testing
