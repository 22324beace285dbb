// A short message to a local server of the same user: a Unix socket on POSIX (the name is its
// path), a named pipe on Windows (the name is the pipe's).
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace ordovan::platform {

// Connects (trying again until `patience` has passed, for a server that is still starting),
// writes the message and closes.
std::expected<void, std::string> send_local_message(const std::string& server_name,
                                                    std::string_view message,
                                                    std::chrono::milliseconds patience);

}  // namespace ordovan::platform
