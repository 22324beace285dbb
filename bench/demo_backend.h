// Whether the demo backend answers ready on its usual port; the benches wait for it.
#pragma once

#include <chrono>
#include <string>

#include <httplib.h>

#include "config/backend_endpoint.h"

inline bool demo_backend_ready() {
    httplib::Client client(std::string(ordovan::config::backend_host),
                           ordovan::config::backend_port);
    client.set_connection_timeout(std::chrono::milliseconds(200));
    auto reply = client.Get("/api/ready");
    return reply && reply->status == 200;
}
