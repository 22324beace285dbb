// Instants as the shell's diagnostics show them: local date and time to the millisecond.
#pragma once

#include <chrono>
#include <string>

namespace ordovan::platform {

// "2026-12-16 10:48:42.123"
std::string local_time_text(std::chrono::system_clock::time_point instant);

}  // namespace ordovan::platform
