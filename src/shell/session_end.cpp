/*
 * Keeps one atomic count, the moment the session's end began, and works out the deadline and the
 * time left for stopping from it at each call.
 */
#include "shell/session_end.h"

#include <algorithm>
#include <utility>

namespace ordovan::shell {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

SessionEnd::SessionEnd(Clock clock) : clock_(std::move(clock)) {}

bool SessionEnd::begin() {
    auto expected = not_begun;
    // A later call finds something other than `not_begun`, so the exchange fails and the deadline
    // stays where the first call put it.
    return began_.compare_exchange_strong(expected, clock_().time_since_epoch().count());
}

std::optional<steady_clock::time_point> SessionEnd::deadline() const {
    const auto began = began_.load();
    if (began == not_begun) return std::nullopt;
    return steady_clock::time_point(steady_clock::duration(began)) + session_end_hold;
}

std::optional<milliseconds> SessionEnd::time_for_stopping() const {
    const auto end = deadline();
    if (!end) return std::nullopt;
    // With the end begun at 0 ms the stop has until 3000: at 1200 this gives 1800, at 3400 it
    // gives -400, raised to zero below.
    const auto left = std::chrono::floor<milliseconds>(*end - session_end_reserve - clock_());
    return std::max(left, milliseconds::zero());
}

SessionEnd& session_end() {
    static SessionEnd process_session_end;
    return process_session_end;
}

}  // namespace ordovan::shell
