#include "support/bound_socket.h"

#include <cstdint>
#include <string>

namespace ordovan::testing {

BoundSocket::BoundSocket(std::string_view address, bool listening, int port) {
    const std::string text(address);
    sockaddr_storage storage{};
    AddressLength length = 0;
    if (text.find(':') == std::string::npos) {
        auto* ipv4 = reinterpret_cast<sockaddr_in*>(&storage);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, text.c_str(), &ipv4->sin_addr);
        length = sizeof *ipv4;
    } else {
        auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&storage);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET6, text.c_str(), &ipv6->sin6_addr);
        length = sizeof *ipv6;
    }
    fd_ = open_tcp_socket(storage.ss_family);
    if (fd_ == no_socket || ::bind(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        (listening && ::listen(fd_, 1) != 0) ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return;
    }
    port_ =
        ntohs(storage.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

BoundSocket::~BoundSocket() {
    if (fd_ != no_socket) close_socket(fd_);
}

}  // namespace ordovan::testing
