#include "shell/window_limits.h"

#include <algorithm>
#include <cmath>

namespace ordovan::shell {

namespace {

int clamped(double value, int smallest, int largest) {
    if (std::isnan(value)) return std::clamp(0, smallest, largest);
    return static_cast<int>(std::round(std::clamp<double>(value, smallest, largest)));
}

}  // namespace

int window_coordinate(double value) {
    return clamped(value, smallest_window_coordinate, largest_window_coordinate);
}

int window_side(double value) {
    return clamped(value, 1, largest_window_side);
}

}  // namespace ordovan::shell
