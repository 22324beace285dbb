// Loopback ports nobody serves on.
#pragma once

#include "support/loopback_socket.h"

namespace ordovan::testing {

// A port that refuses every connection for as long as the object lives: bound, never
// listening, so no other server of the machine can take it meanwhile.
class RefusingPort {
public:
    RefusingPort();

    int port() const { return port_; }

private:
    LoopbackSocket socket_;
    int port_;
};

// A port free a moment ago, for a server the test starts on it later (another program may take
// it meanwhile, rarely).
int free_port();

}  // namespace ordovan::testing
