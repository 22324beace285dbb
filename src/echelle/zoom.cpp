#include "echelle/zoom.h"

#include <algorithm>
#include <cmath>

#include "platform/diagnostics.h"

namespace ordovan::echelle {

namespace {

constexpr double canvas_width = 1400;
constexpr double canvas_height = 900;

}  // namespace

double auto_zoom_factor(std::uint32_t width, std::uint32_t height, double scale) {
    if (width == 0 || height == 0 || !(scale > 0) || !std::isfinite(scale)) return 1.0;
    const double fit = std::min(width / (canvas_width * scale), height / (canvas_height * scale));
    // Below a scale of 1.0 the lower bound 1 / scale passes 1.0; the upper bound wins.
    return std::min(1.0, std::max(fit, 1.0 / scale));
}

void apply_zoom(shell::Window& window, double factor) {
    auto zoomed = window.set_zoom(factor);
    if (zoomed) return;
    switch (zoomed.error().kind) {
        case shell::ZoomFailure::Kind::unreachable:
            platform::print_err("[Échelle] with_webview indisponible : {}", zoomed.error().message);
            break;
        case shell::ZoomFailure::Kind::refused:
            platform::print_err("[Échelle] SetZoomFactor a échoué : {}", zoomed.error().message);
            break;
    }
}

}  // namespace ordovan::echelle
