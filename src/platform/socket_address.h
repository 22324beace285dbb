// Socket addresses: a host's, and a connected socket's as numeric text and port, the same on
// POSIX sockets and Winsock.
#pragma once

#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/http_client.h"

namespace ordovan::platform {

struct AddressesFreer {
    void operator()(addrinfo* addresses) const { ::freeaddrinfo(addresses); }
};
using Addresses = std::unique_ptr<addrinfo, AddressesFreer>;

// The TCP address for the port that a numeric host ("127.0.0.1", "::1") names; none for a
// name, which is never resolved: a name such as "localhost" may lead to someone else's server
// before ours (on Windows, "::1" is tried first).
inline Addresses stream_addresses(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return nullptr;
    }
    return Addresses(found);
}

inline std::pair<std::string, int> numeric_address(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        return {text, ntohs(v6.sin6_port)};
    }
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    return {text, ntohs(v4.sin_port)};
}

// Both ends of a connected socket, or none when the system cannot tell them.
template <typename NativeSocket>
std::optional<ConnectionEnds> connection_ends(NativeSocket socket) {
#ifdef _WIN32
    using Length = int;
#else
    using Length = socklen_t;
#endif
    sockaddr_storage local{};
    sockaddr_storage remote{};
    Length local_size = sizeof local;
    Length remote_size = sizeof remote;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        ::getpeername(socket, reinterpret_cast<sockaddr*>(&remote), &remote_size) != 0) {
        return std::nullopt;
    }
    auto [local_address, local_port] = numeric_address(local);
    auto [remote_address, remote_port] = numeric_address(remote);
    return ConnectionEnds{std::move(local_address), local_port, std::move(remote_address),
                          remote_port};
}

}  // namespace ordovan::platform
