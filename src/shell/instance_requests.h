// How the running shell hears later launches on its instance socket: a short line, soon, from
// a few connections at a time, so that no local process can hold its descriptors.
#pragma once

#include <chrono>
#include <cstddef>

namespace ordovan::shell {

// A request is one short line (show_request); anything longer is not one of ours.
inline constexpr std::size_t longest_instance_request = 64;

// A connection that has not sent its line by then is dropped.
inline constexpr std::chrono::milliseconds instance_request_patience{1000};

// Connections served at once. A newcomer takes the place of the oldest: a crowd of silent
// connections cannot shut out a later launch, whose line comes with its connection.
inline constexpr std::size_t most_instance_connections = 8;

}  // namespace ordovan::shell
