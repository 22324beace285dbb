// Hands an address to the system (the user's browser, mail or telephone program) under the
// rules of the page interface's opener.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace ordovan::shell::qt {

std::expected<void, std::string> open_with_system(std::string_view address);

}  // namespace ordovan::shell::qt
