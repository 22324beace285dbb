// Checks of a process's options that do not depend on the platform.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace ordovan::platform {

// A NUL byte would silently cut the text short in the child.
bool has_nul(std::string_view text);

// Arguments without NUL, environment names that are names (not empty, no "=", no NUL) and
// values without NUL.
std::expected<void, std::string> check_arguments_and_environment(const ProcessOptions& options);

// Streamed output needs somewhere to go.
std::expected<void, std::string> check_output_handler(const ProcessOptions& options);

}  // namespace ordovan::platform
