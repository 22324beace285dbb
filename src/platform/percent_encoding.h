// Percent-encoding of text that must stay one opaque piece of an address (a path segment, a
// fragment).
#pragma once

#include <string>
#include <string_view>

namespace ordovan::platform {

// Everything but the unreserved characters (ASCII letters and digits, "-._~") becomes %XX.
std::string percent_encoded(std::string_view text);

}  // namespace ordovan::platform
