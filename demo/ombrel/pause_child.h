// The demo tool's own child process, started by a held run so that ending the run's whole
// process tree can be seen: the child must die with it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace ordovan::demo::ombrel {

// The argument that makes the program sleep instead of acting as the tool.
inline constexpr const char* pause_argument = "__pause";

// Starts this program again with `pause_argument`, tells `started` the child's process id,
// then waits for the child to end.
std::expected<void, std::string> hold_with_child(
    const std::function<void(std::int64_t child)>& started);

std::int64_t own_process_id();

}  // namespace ordovan::demo::ombrel
