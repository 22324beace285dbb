#include "support/loopback_socket.h"

#include "support/native_socket.h"

#include <stdexcept>
#include <utility>

namespace ordovan::testing {

namespace {

const auto no_handle = static_cast<std::intptr_t>(no_socket);

std::intptr_t open_socket() {
    return static_cast<std::intptr_t>(open_tcp_socket(AF_INET));
}

NativeSocket native(std::intptr_t handle) {
    return static_cast<NativeSocket>(handle);
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    return address;
}

}  // namespace

NativeSocket open_tcp_socket(int family) {
#ifdef _WIN32
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return no_socket;
    return ::socket(family, SOCK_STREAM, IPPROTO_TCP);
#else
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
}

LoopbackSocket LoopbackSocket::bound(bool listening, int port) {
    LoopbackSocket socket(open_socket());
    sockaddr_in address = loopback(port);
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
    if (socket.valid() &&
        ::connect(native(socket.handle_), reinterpret_cast<const sockaddr*>(&address),
                  sizeof address) != 0) {
        socket.close();
    }
    return socket;
}

LoopbackSocket::LoopbackSocket(LoopbackSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, no_handle)) {}

LoopbackSocket& LoopbackSocket::operator=(LoopbackSocket&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, no_handle);
    }
    return *this;
}

LoopbackSocket::~LoopbackSocket() {
    close();
}

void LoopbackSocket::close() {
    if (valid()) close_socket(native(std::exchange(handle_, no_handle)));
}

bool LoopbackSocket::valid() const {
    return handle_ != no_handle;
}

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

void LoopbackSocket::limit_each_wait(std::chrono::milliseconds limit) const {
#ifdef _WIN32
    const DWORD value = static_cast<DWORD>(limit.count());
#else
    const timeval value{static_cast<time_t>(limit.count() / 1000),
                        static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
#endif
    const auto* bytes = reinterpret_cast<const char*>(&value);
    (void)::setsockopt(native(handle_), SOL_SOCKET, SO_RCVTIMEO, bytes, sizeof value);
    (void)::setsockopt(native(handle_), SOL_SOCKET, SO_SNDTIMEO, bytes, sizeof value);
}

std::ptrdiff_t LoopbackSocket::receive(char* data, std::size_t size) const {
    return ::recv(native(handle_), data, static_cast<int>(size), 0);
}

bool LoopbackSocket::send_all(std::string_view data) const {
    while (!data.empty()) {
        const auto sent =
            ::send(native(handle_), data.data(), static_cast<int>(data.size()), send_flags);
        if (sent <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void LoopbackSocket::shutdown_sending() const {
    ::shutdown(native(handle_), send_shutdown);
}

}  // namespace ordovan::testing
