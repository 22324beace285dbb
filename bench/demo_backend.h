// Whether the demo backend answers ready on its usual port; the benches wait for it.
#pragma once

#include <chrono>

#include <httplib.h>

inline bool demo_backend_ready() {
    httplib::Client client("127.0.0.1", 8001);
    client.set_connection_timeout(std::chrono::milliseconds(200));
    auto reply = client.Get("/api/ready");
    return reply && reply->status == 200;
}
