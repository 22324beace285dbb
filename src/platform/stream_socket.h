// A TCP client socket that does nothing by itself: it connects, says whom it reached, and moves
// bytes only when asked, each wait bounded by a deadline. The HTTP client is built on it so that
// it can check the peer between connecting and sending.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/http_client.h"

namespace ordovan::platform {

using SteadyTime = std::chrono::steady_clock::time_point;

// Why a send or receive moved nothing: not ready yet (wait and ask again), or a failure.
enum class SocketError { not_ready, failed };

class StreamSocket {
public:
#ifdef _WIN32
    using Native = std::uintptr_t;  // SOCKET
#else
    using Native = int;
#endif

    // A connection to the numeric address, made before `deadline`; none for a host name.
    static std::optional<StreamSocket> connect(const std::string& host, int port,
                                               SteadyTime deadline);

    StreamSocket(StreamSocket&& other) noexcept;
    StreamSocket& operator=(StreamSocket&&) = delete;
    ~StreamSocket();

    std::optional<ConnectionEnds> ends() const;

    // Whether the socket can be written to (read from) before `deadline`.
    bool wait_writable(SteadyTime deadline) const;
    bool wait_readable(SteadyTime deadline) const;

    // The bytes sent or received; a receive of 0 bytes is the peer's end of the stream.
    std::expected<std::size_t, SocketError> send_some(std::string_view data);
    std::expected<std::size_t, SocketError> receive_some(std::span<char> into);

private:
    explicit StreamSocket(Native native) : native_(native) {}

    Native native_;
};

}  // namespace ordovan::platform
