// The backend's output: passed through to the shell's own streams as before, written to
// backend.log, and its last lines kept for a page that says why the backend stopped.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process.h"

namespace ordovan::main {

inline constexpr std::size_t kept_backend_lines = 20;

// The last lines of a program's output, oldest first; from any thread.
class LastLines {
public:
    explicit LastLines(std::size_t capacity) : capacity_(capacity) {}

    void add(std::string line);
    std::vector<std::string> lines() const;

private:
    const std::size_t capacity_;
    mutable std::mutex lock_;
    std::deque<std::string> lines_;
};

// The last lines of the backend's output in this run, across its restarts, the token hidden.
std::vector<std::string> last_backend_lines();

// What becomes of each line of a backend started with this token: the token is hidden, then
// the line is passed through, written to backend.log and kept among the last lines.
platform::OutputLineHandler backend_output_handler(std::string security_token);

}  // namespace ordovan::main
