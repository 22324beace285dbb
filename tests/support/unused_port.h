// A loopback port that refuses every connection for as long as the object lives: bound, never
// listening, so no other server of the machine can take it meanwhile.
#pragma once

#include "support/loopback_socket.h"

namespace ordovan::testing {

class RefusingPort {
public:
    RefusingPort();

    int port() const { return port_; }

private:
    LoopbackSocket socket_;
    int port_;
};

}  // namespace ordovan::testing
