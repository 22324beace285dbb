// The token-checked local API: client authorisations and the API access mode.
#pragma once

#include <optional>
#include <string>

#include "local_access.h"

namespace httplib {
class Server;
}

namespace ordovan::demo {

// Adds the /api/local/ routes and takes the server's pre-routing handler for the token check,
// which covers every /api/local/ path, known or not.
void add_local_api_routes(httplib::Server& server, LocalAccess& access,
                          std::optional<std::string> token);

}  // namespace ordovan::demo
