#include "shell/window_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace ordovan::shell {
namespace {

TEST(WindowLimits, EveryValueIsRoundedAndClamped) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double int32_min = std::numeric_limits<std::int32_t>::min();
    constexpr double uint32_max = std::numeric_limits<std::uint32_t>::max();
    struct Case {
        double value;
        int coordinate;
        int side;
    };
    const Case cases[] = {
        {0, 0, 1},
        {640.5, 641, 641},
        {-10.5, -11, 1},
        {32767, 32767, 32767},
        {32768, 32767, 32767},
        {-32768, -32768, 1},
        {int32_min, -32768, 1},
        {uint32_max, 32767, 32767},
        // A 32-bit value scaled by a tiny ratio, far beyond any int.
        {uint32_max / 0.01, 32767, 32767},
        {-std::numeric_limits<double>::infinity(), -32768, 1},
        {nan, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window_coordinate(c.value), c.coordinate) << c.value;
        EXPECT_EQ(window_side(c.value), c.side) << c.value;
    }
}

}  // namespace
}  // namespace ordovan::shell
