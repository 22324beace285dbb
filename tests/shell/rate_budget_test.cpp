// How often something may happen, on a clock the test moves.
#include "shell/rate_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace ordovan::shell {
namespace {

using namespace std::chrono_literals;

TEST(RateBudget, AtMostSoManyWithinAnyPeriod) {
    struct Take {
        std::chrono::seconds at;
        std::optional<int> which;
    };
    // Three within five minutes.
    const Take takes[] = {
        {0s, 1},
        {60s, 2},
        {120s, 3},
        {180s, std::nullopt},
        // Refused takes are not counted: the first is forgotten exactly a period later.
        {300s, 3},
        {300s, std::nullopt},
        {359s, std::nullopt},
        {360s, 3},
        {2000s, 1},
    };
    const RateBudget::Clock::time_point start{};
    RateBudget budget(3, 5min);
    for (const Take& take : takes) {
        EXPECT_EQ(budget.take(start + take.at), take.which) << take.at.count() << " s";
    }
}

}  // namespace
}  // namespace ordovan::shell
