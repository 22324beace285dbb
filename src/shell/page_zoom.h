// The page zoom a window may take: the bounds every factor asked for is kept within, and the
// steps the zoom keys and the control wheel move a window through.
#pragma once

namespace ordovan::shell {

inline constexpr double smallest_zoom = 0.5;
inline constexpr double largest_zoom = 2.0;

enum class ZoomStep { in, out, reset };

// The factor one step away from `current`: the next of the steps 0.5 … 2.0 above it (in) or
// below it (out), the bound itself at either end, or 1.0 (reset). A factor between two steps,
// such as the start-up zoom 0.96, moves to the neighbouring step on that side.
double stepped_zoom(double current, ZoomStep step);

}  // namespace ordovan::shell
