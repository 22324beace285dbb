// What Qt and its web engine read from the environment, chosen before any thread starts.
#pragma once

#include <string_view>

namespace ordovan::shell::qt {

// The engine reaches "localhost" at `localhost_address` only: a server that another program
// opens on the other loopback address is never contacted. Children started through
// platform::Process see the environment the shell was started with.
void choose_engine_environment(std::string_view localhost_address);

}  // namespace ordovan::shell::qt
