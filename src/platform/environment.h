// The process environment, read as UTF-8 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ordovan::platform {

// The variable's value, or nothing when it is not set. A variable set to the
// empty string is set.
std::optional<std::string> environment_variable(std::string_view name);

}  // namespace ordovan::platform
