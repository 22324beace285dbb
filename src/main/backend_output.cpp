#include "main/backend_output.h"

#include "main/run_logs.h"
#include "platform/diagnostics.h"
#include "platform/secret_mask.h"

namespace ordovan::main {

namespace {

LastLines& backend_lines() {
    // Never destroyed: the reader of a backend's output may still run while the process ends.
    static LastLines* const lines = new LastLines(kept_backend_lines);
    return *lines;
}

}  // namespace

void LastLines::add(std::string line) {
    std::scoped_lock guard(lock_);
    lines_.push_back(std::move(line));
    if (lines_.size() > capacity_) lines_.pop_front();
}

std::vector<std::string> LastLines::lines() const {
    std::scoped_lock guard(lock_);
    return {lines_.begin(), lines_.end()};
}

std::vector<std::string> last_backend_lines() {
    return backend_lines().lines();
}

platform::OutputLineHandler backend_output_handler(std::string security_token) {
    return [secrets = std::vector<std::string>{std::move(security_token)}](
               const platform::OutputLine& line) {
        std::string text = platform::hide_secrets(line.text, secrets, line.cut);
        platform::relay_line(line.stream, text);
        log_backend_line(text);
        backend_lines().add(std::move(text));
    };
}

}  // namespace ordovan::main
