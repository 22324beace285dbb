// What one page may open beyond itself: new windows only in answer to the user's click or key
// press, and a few windows and addresses for the system within a short time, not hundreds.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "shell/rate_budget.h"

namespace ordovan::shell {

inline constexpr int page_openings_at_most = 5;
inline constexpr std::chrono::seconds page_openings_period{10};

class PageOpenings {
public:
    // Nothing when the page may open `address` now, which then counts; otherwise the refusal.
    // `user_initiated` says whether the user's click or key press asked for it.
    std::expected<void, std::string> take(
        std::string_view address, bool user_initiated,
        RateBudget::Clock::time_point now = RateBudget::Clock::now());

private:
    RateBudget budget_{page_openings_at_most, page_openings_period};
};

}  // namespace ordovan::shell
