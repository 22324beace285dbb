// How often something may happen: at most `most` times within any `period`. A crash loop ends in
// a notice rather than in endless reloads or restarts; a page opens a few windows, not hundreds.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

namespace ordovan::shell {

class RateBudget {
public:
    using Clock = std::chrono::steady_clock;

    RateBudget(int most, Clock::duration period) : most_(most), period_(period) {}

    // Takes one at `now`: which one it is within the `period` before it (1, 2...), or nothing
    // when `most` were taken there already.
    std::optional<int> take(Clock::time_point now = Clock::now()) {
        while (!taken_.empty() && now - taken_.front() >= period_)
            taken_.pop_front();
        if (static_cast<int>(taken_.size()) >= most_) return std::nullopt;
        taken_.push_back(now);
        return static_cast<int>(taken_.size());
    }

private:
    int most_;
    Clock::duration period_;
    std::deque<Clock::time_point> taken_;
};

}  // namespace ordovan::shell
