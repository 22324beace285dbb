// A page opens windows and addresses on the user's gesture only, a few at a time.
#include "shell/page_openings.h"

#include <gtest/gtest.h>

namespace ordovan::shell {
namespace {

using namespace std::chrono_literals;

TEST(PageOpenings, OnTheUsersGestureAndAFewAtATime) {
    PageOpenings openings;
    const auto start = RateBudget::Clock::time_point{} + 1h;
    EXPECT_EQ(openings.take("https://example.org/", false, start).error(),
              "refused to open 'https://example.org/': only a click or a key press of the user "
              "opens it");
    for (int opened = 0; opened < page_openings_at_most; ++opened) {
        EXPECT_TRUE(openings.take("https://example.org/", true, start + opened * 1s).has_value());
    }
    EXPECT_EQ(openings.take("https://example.org/6", true, start + 9s).error(),
              "refused to open 'https://example.org/6': the page opened 5 windows or addresses "
              "within 10 s");
    // A refusal takes nothing: once the first opening is ten seconds old, one more may go.
    EXPECT_TRUE(openings.take("https://example.org/7", true, start + 10s).has_value());
    EXPECT_FALSE(openings.take("https://example.org/8", true, start + 10s).has_value());
    // The refusal shows the address's start only.
    const std::string long_address = "https://example.org/" + std::string(10'000, 'a');
    EXPECT_LT(openings.take(long_address, false, start).error().size(), 300u);
}

}  // namespace
}  // namespace ordovan::shell
