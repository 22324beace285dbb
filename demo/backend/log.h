// The demo backend's output lines, flushed at once so a parent reading a pipe sees them in time.
#pragma once

#include <cstdio>
#include <string_view>

#include <fmt/format.h>

namespace ordovan::demo {

inline void log_line(std::string_view text) {
    fmt::print("[demo] {}\n", text);
    std::fflush(stdout);
}

inline void log_error(std::string_view text) {
    fmt::print(stderr, "[demo] error: {}\n", text);
    std::fflush(stderr);
}

}  // namespace ordovan::demo
