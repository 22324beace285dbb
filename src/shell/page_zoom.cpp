#include "shell/page_zoom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ordovan::shell {

namespace {

// The steps of the usual browsers, within the bounds.
constexpr std::array<double, 11> zoom_steps{0.5, 0.67, 0.75, 0.8,  0.9, 1.0,
                                            1.1, 1.25, 1.5,  1.75, 2.0};
static_assert(zoom_steps.front() == smallest_zoom && zoom_steps.back() == largest_zoom);

// Factors this close to a step stand on it: the web view keeps a factor as a zoom level and
// gives back a slightly different number.
constexpr double on_step = 0.001;

}  // namespace

double stepped_zoom(double current, ZoomStep step) {
    if (step == ZoomStep::reset || !std::isfinite(current)) return 1.0;
    if (step == ZoomStep::in) {
        const auto above = std::ranges::find_if(
            zoom_steps, [&](double candidate) { return candidate > current + on_step; });
        return above == zoom_steps.end() ? largest_zoom : *above;
    }
    const auto below =
        std::ranges::find_if(zoom_steps.rbegin(), zoom_steps.rend(),
                             [&](double candidate) { return candidate < current - on_step; });
    return below == zoom_steps.rend() ? smallest_zoom : *below;
}

}  // namespace ordovan::shell
