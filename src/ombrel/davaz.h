// The backend's Davaz service, which runs a lowered model for the engine "nexus".
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "config/backend_endpoint.h"
#include "platform/port_listeners.h"

namespace ordovan::ombrel {

struct DavazEndpoint {
    std::string host{config::backend_host};
    int port = config::backend_port;
    // For the whole request, from connecting to the reply's last byte.
    std::chrono::milliseconds time_limit = std::chrono::seconds(600);
    // The model goes out only once these pass.
    platform::BackendChecks checks;
};

// What a run step gives the run's reply.
struct RunStep {
    int code = 0;
    std::string output;
    std::string log;
    std::optional<std::string> results;
};

// POSTs the lowered model's text as it is, with only the Content-Type header of the shell's
// own. A status below 400 gives code 0 and its body as the results; from 400 the code is 1
// (below 500) or 3, and the log "Davaz a répondu <status> :\n<body>". No answer fails with
// "Davaz est injoignable : <client's text>"; a success body that is not valid UTF-8 fails
// with "Réponse de Davaz illisible : <reason>".
std::expected<RunStep, std::string> run_on_davaz(const DavazEndpoint& endpoint,
                                                 const std::string& lowered_model);

}  // namespace ordovan::ombrel
