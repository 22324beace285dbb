// How the shell takes the end of the user's session on Windows (log-off, shutdown, restart).
#pragma once

#include <chrono>

namespace ordovan::shell {

// How long the end of the session waits for the shell's quit (the backend stopped, the
// settings and the pages' data written): a little under the five seconds after which Windows
// lists the program as keeping the session from ending.
inline constexpr std::chrono::milliseconds session_end_hold{4500};

}  // namespace ordovan::shell
