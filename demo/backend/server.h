// The demo backend's HTTP server: its routes, bound to 127.0.0.1, run until asked to stop.
#pragma once

#include <httplib.h>

#include <chrono>
#include <expected>
#include <string>

#include "local_access.h"
#include "settings.h"

namespace ordovan::demo {

class DemoServer {
public:
    explicit DemoServer(Settings settings);
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // The port now listened on, or why it could not be taken (0 takes a free one).
    std::expected<int, std::string> bind(int port);
    // Serves until a shutdown request; false when serving failed.
    bool run();

private:
    void widen_backlog();
    void add_routes();
    void add_ready_route();
    void add_shutdown_route();
    void add_ombrel_route();
    void add_error_handler();

    Settings settings_;
    LocalAccess access_;
    httplib::Server server_;
    std::chrono::steady_clock::time_point started_;
    socket_t listening_socket_ = INVALID_SOCKET;
};

}  // namespace ordovan::demo
