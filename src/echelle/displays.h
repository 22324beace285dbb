// The monitors and the scale situation of windows as the page sees them, and the page zoom set
// on every window at once.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "shell/shell.h"

namespace ordovan::echelle {

// One monitor, in physical pixels.
struct Ecran {
    std::string nom;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t largeur = 0;
    std::uint32_t hauteur = 0;
    double echelle = 1.0;
    bool principal = false;
    bool operator==(const Ecran&) const = default;
};

// A window's monitor (0, 0 and scale 1.0 when it cannot be read), the automatic factor for
// it, and the factor the call applied (0 when it applied none).
struct Echelle {
    std::uint32_t largeur = 0;
    std::uint32_t hauteur = 0;
    double systeme = 1.0;
    double automatique = 1.0;
    double applique = 0;
    bool operator==(const Echelle&) const = default;
};

platform::Json to_json(const Ecran& ecran);
platform::Json to_json(const Echelle& echelle);

// The window's current monitor; when the request fails or gives none, a line on standard
// error says which, and nothing comes back.
std::optional<shell::Monitor> readable_current_monitor(shell::Window& window);

Echelle window_scale(shell::Window& window, double applied);

// Every monitor, as the window system lists them seen from the main window; the primary one
// is recognised by its name, so a monitor without a name is never primary.
std::expected<std::vector<Ecran>, std::string> list_screens(shell::Shell& shell);

// The scale situation of the calling window; nothing changes.
std::expected<Echelle, std::string> scale_info(shell::Shell& shell,
                                               std::string_view calling_window);

// Zooms the calling window and then every other window but the splash window: by `factor`
// limited to 0.5 to 2.0 (1.0 for a factor that is not finite), or without one, by the automatic
// factor of the calling window's monitor.
std::expected<Echelle, std::string> define_zoom(shell::Shell& shell,
                                                std::string_view calling_window,
                                                std::optional<double> factor);

}  // namespace ordovan::echelle
