// The process environment, read as UTF-8 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ordovan::platform {

// The variable's value, or nothing when it is not set. A variable set to the
// empty string is set.
std::optional<std::string> environment_variable(std::string_view name);

// Sets a variable for the libraries of this process alone: the children a Process starts get
// the value it had before, or none. Call it before any thread starts: the environment is not
// safe to change while other threads may read it.
void set_for_this_process_only(std::string_view name, std::string_view value);

// The variables set that way, each with the value it had before (nothing when it had none).
using EnvironmentRestoration = std::pair<std::string, std::optional<std::string>>;
std::vector<EnvironmentRestoration> environment_before_own_settings();

}  // namespace ordovan::platform
