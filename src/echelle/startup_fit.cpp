#include "echelle/startup_fit.h"

#include <algorithm>
#include <cmath>

#include "echelle/zoom.h"
#include "platform/diagnostics.h"

namespace ordovan::echelle {

namespace {

using platform::print_err;
using platform::print_out;

constexpr double margin = 40;
constexpr double smallest_width = 800;
constexpr double smallest_height = 600;
// Closer to 1.0 than this, the automatic factor is not worth a zoom.
constexpr double zoom_tolerance = 0.001;

std::optional<shell::Monitor> current_monitor(shell::Window& window) {
    auto monitor = window.current_monitor();
    if (!monitor || !*monitor) return std::nullopt;
    return **monitor;
}

void fit_to_monitor(shell::Window& main_window) {
    const auto monitor = current_monitor(main_window);
    if (!monitor || !(monitor->scale_factor > 0)) return;
    const auto size = main_window.inner_size();
    if (!size) {
        print_err("[Échelle] Taille de fenêtre illisible : {}", size.error());
        return;
    }
    const double scale = monitor->scale_factor;
    const double available_width = monitor->size.width / scale - margin;
    const double available_height = monitor->size.height / scale - margin;
    const double width = size->width / scale;
    const double height = size->height / scale;
    if (width <= available_width && height <= available_height) return;

    const double new_width = std::max(smallest_width, std::min(width, available_width));
    const double new_height = std::max(smallest_height, std::min(height, available_height));
    print_out("[Échelle] Fenêtre {:.0f}x{:.0f} ramenée à {:.0f}x{:.0f} (écran {}x{} à {:.0f} %)",
              width, height, new_width, new_height, monitor->size.width, monitor->size.height,
              scale * 100);
    if (auto resized = main_window.set_inner_size({new_width, new_height}); !resized) {
        print_err("[Échelle] Redimensionnement refusé : {}", resized.error());
    }
    if (auto centred = main_window.center(); !centred) {
        print_err("[Échelle] Recentrage refusé : {}", centred.error());
    }
}

}  // namespace

void fit_main_window(shell::Shell& /*shell*/, shell::Window& main_window) {
    fit_to_monitor(main_window);
    const auto monitor = current_monitor(main_window);
    if (!monitor) return;
    const double factor =
        auto_zoom_factor(monitor->size.width, monitor->size.height, monitor->scale_factor);
    print_out("[Échelle] Écran {}x{} à {:.0f} %, facteur {:.2f}", monitor->size.width,
              monitor->size.height, monitor->scale_factor * 100, factor);
    if (std::abs(factor - 1.0) > zoom_tolerance) apply_zoom(main_window, factor);
}

}  // namespace ordovan::echelle
