#include "support/unused_port.h"

namespace ordovan::testing {

RefusingPort::RefusingPort() : socket_(LoopbackSocket::bound(false)), port_(socket_.port()) {}

int free_port() {
    return RefusingPort().port();
}

}  // namespace ordovan::testing
