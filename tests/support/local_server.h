// An HTTP server on a free loopback port, serving from its own thread for one test.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace ordovan::testing {

class LocalServer {
public:
    // `routes` adds the handlers before the server starts.
    explicit LocalServer(const std::function<void(httplib::Server&)>& routes);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return port_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace ordovan::testing
