#include "shell/session_end.h"

#include <gtest/gtest.h>

namespace ordovan::shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Nothing is bounded until the session's end has begun; from then on the backend's stop gets
// what the hold leaves before the reserve, down to nothing, by the clock of the first beginning.
TEST(SessionEnd, TheStopGetsWhatTheHoldLeavesBeforeTheReserve) {
    const steady_clock::time_point began{std::chrono::seconds(100)};
    steady_clock::time_point now = began;
    SessionEnd end([&now] { return now; });
    EXPECT_FALSE(end.deadline());
    EXPECT_FALSE(end.time_for_stopping());

    EXPECT_TRUE(end.begin());
    const milliseconds for_stopping = session_end_hold - session_end_reserve;
    const struct {
        milliseconds after;
        milliseconds left;
    } cases[] = {
        {milliseconds(0), for_stopping},
        {milliseconds(1200), for_stopping - milliseconds(1200)},
        {for_stopping, milliseconds(0)},
        {session_end_hold + milliseconds(1000), milliseconds(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after.count());
        now = began + c.after;
        EXPECT_EQ(end.time_for_stopping(), c.left);
        // The window that hears of the end later begins nothing new.
        EXPECT_FALSE(end.begin());
        EXPECT_EQ(end.deadline(), began + session_end_hold);
    }
}

}  // namespace
}  // namespace ordovan::shell
