// The page zoom of a window's web view, and the factor that fits the reference canvas of the
// backend's interface (1400 by 900 logical pixels) on a monitor.
#pragma once

#include <cstdint>

#include "shell/shell.h"

namespace ordovan::echelle {

// For a monitor of `width` by `height` physical pixels at scale factor `scale`: the share of the
// canvas its logical area shows, never above 1.0 and never below 1 / scale. 1.0 when the
// monitor is unknown (a side of 0, a scale that is not a positive finite number) and for scales
// up to 1.0, where nothing needs shrinking.
double auto_zoom_factor(std::uint32_t width, std::uint32_t height, double scale);

// Sets the zoom of the window's web view; a failure is written to standard error and the
// caller carries on.
void apply_zoom(shell::Window& window, double factor);

}  // namespace ordovan::echelle
