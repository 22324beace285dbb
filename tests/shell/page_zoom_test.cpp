#include "shell/page_zoom.h"

#include <gtest/gtest.h>

#include <limits>

namespace ordovan::shell {
namespace {

TEST(PageZoom, StepsMoveToTheNeighbouringStepAndStopAtTheBounds) {
    struct Case {
        double current;
        double in, out;
    };
    const Case cases[] = {
        {1.0, 1.1, 0.9},
        {1.1, 1.25, 1.0},
        // The start-up zoom of a 125 % display lies between two steps.
        {0.96, 1.0, 0.9},
        // A factor the web view gives back a little off its step stands on it.
        {1.0999999, 1.25, 1.0},
        {0.67, 0.75, 0.5},
        {2.0, 2.0, 1.75},
        {0.5, 0.67, 0.5},
        // Outside the bounds (a zoom set before they applied), back within them.
        {3.0, 2.0, 2.0},
        {0.25, 0.5, 0.5},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(stepped_zoom(c.current, ZoomStep::in), c.in) << c.current;
        EXPECT_DOUBLE_EQ(stepped_zoom(c.current, ZoomStep::out), c.out) << c.current;
        EXPECT_DOUBLE_EQ(stepped_zoom(c.current, ZoomStep::reset), 1.0) << c.current;
    }
}

}  // namespace
}  // namespace ordovan::shell
