// A TCP socket of the test's own, bound to an address and port: a listener that never accepts,
// or a port held without listening.
#pragma once

#include <string_view>

#include "support/native_socket.h"

namespace ordovan::testing {

class BoundSocket {
public:
    // Bound to the numeric address (IPv4 or IPv6) on the port (0: one the system picks),
    // listening when asked.
    BoundSocket(std::string_view address, bool listening, int port = 0);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

    // 0 when the socket could not be set up.
    int port() const { return port_; }
    NativeSocket native() const { return fd_; }

private:
    NativeSocket fd_ = no_socket;
    int port_ = 0;
};

}  // namespace ordovan::testing
