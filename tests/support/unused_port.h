// A loopback port that refuses every connection for as long as the object lives: bound, never
// listening, so no other server of the machine can take it meanwhile.
#pragma once

namespace ordovan::testing {

class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

}  // namespace ordovan::testing
