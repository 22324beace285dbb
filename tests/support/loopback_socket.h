// A TCP socket on the loopback interface, closed with the object: POSIX sockets or Winsock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ordovan::testing {

class LoopbackSocket {
public:
    // Bound to the loopback port (0: a free one), and listening when asked. Throws when the
    // port cannot be had.
    static LoopbackSocket bound(bool listening, int port = 0);
    // Connected to a loopback port; an invalid socket when nobody accepts.
    static LoopbackSocket connected(int port);

    LoopbackSocket(LoopbackSocket&& other) noexcept;
    LoopbackSocket& operator=(LoopbackSocket&& other) noexcept;
    ~LoopbackSocket();

    bool valid() const;
    int port() const;
    // The next connection; an invalid socket when accepting fails.
    LoopbackSocket accept() const;
    // The bytes read into `data`: 0 at the end of the stream, below 0 on an error.
    std::ptrdiff_t receive(char* data, std::size_t size) const;
    bool send_all(std::string_view data) const;
    // Nothing more will be sent: the peer reads the end of the stream.
    void shutdown_sending() const;
    // Each receive and send gives up after `limit`, so that a peer that went without the system
    // telling (seen under Wine) cannot hold the thread that serves it forever.
    void limit_each_wait(std::chrono::milliseconds limit) const;

private:
    explicit LoopbackSocket(std::intptr_t handle) : handle_(handle) {}
    void close();

    std::intptr_t handle_;
};

}  // namespace ordovan::testing
