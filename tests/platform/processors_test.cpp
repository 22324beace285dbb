/*
 * Checks that the processor count stays between one and what the machine reports and, outside
 * Windows, that it follows the process's affinity mask.
 */
#include "platform/processors.h"

#include <gtest/gtest.h>

#include <thread>

#ifndef _WIN32
#include <sched.h>
#endif

namespace ordovan::platform {
namespace {

TEST(UsableProcessors, AtLeastOneAndNoMoreThanTheMachineHas) {
    const unsigned usable = usable_processors();
    EXPECT_GE(usable, 1U);
    // hardware_concurrency may return 0 when the count is unknown; without the floor of 1 the two
    // bounds would then contradict each other.
    EXPECT_LE(usable, std::max(std::thread::hardware_concurrency(), 1U));
}

#ifndef _WIN32
// Pinned to one processor (as `taskset -c 0` does), the process may use one.
TEST(UsableProcessors, FollowTheAffinity) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    // Processor 0 may itself be outside the inherited mask, so the test pins to the first one
    // allowed.
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usable_processors(), 1U);
    // The mask outlives this test, so it is put back for whatever runs later on this thread.
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
}
#endif

}  // namespace
}  // namespace ordovan::platform
