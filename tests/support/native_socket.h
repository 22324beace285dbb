// What tells POSIX sockets and Winsock apart, for the tests' own sockets.
#pragma once

#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ordovan::testing {

#ifdef _WIN32
using NativeSocket = SOCKET;
using AddressLength = int;
inline const NativeSocket no_socket = INVALID_SOCKET;
inline constexpr int send_shutdown = SD_SEND;
inline constexpr int send_flags = 0;
inline void close_socket(NativeSocket socket) {
    ::closesocket(socket);
}
#else
using NativeSocket = int;
using AddressLength = socklen_t;
inline constexpr NativeSocket no_socket = -1;
inline constexpr int send_shutdown = SHUT_WR;
// A peer that has gone makes a send fail rather than end the test program by SIGPIPE.
inline constexpr int send_flags = MSG_NOSIGNAL;
inline void close_socket(NativeSocket socket) {
    ::close(socket);
}
#endif

// A TCP socket of the family (AF_INET or AF_INET6), not inherited by child processes where the
// system lets that be said at once; no_socket when none can be made. Starts Winsock first.
NativeSocket open_tcp_socket(int family);

}  // namespace ordovan::testing
