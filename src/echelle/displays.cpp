#include "echelle/displays.h"

#include <algorithm>
#include <cmath>

#include "config/product.h"
#include "echelle/zoom.h"
#include "platform/diagnostics.h"
#include "shell/page_zoom.h"
#include "windows/panel_windows.h"

namespace ordovan::echelle {

platform::Json to_json(const Ecran& ecran) {
    return {{"nom", ecran.nom},
            {"x", ecran.x},
            {"y", ecran.y},
            {"largeur", ecran.largeur},
            {"hauteur", ecran.hauteur},
            {"echelle", ecran.echelle},
            {"principal", ecran.principal}};
}

platform::Json to_json(const Echelle& echelle) {
    return {{"largeur", echelle.largeur},
            {"hauteur", echelle.hauteur},
            {"systeme", echelle.systeme},
            {"auto", echelle.automatique},
            {"applique", echelle.applique}};
}

std::optional<shell::Monitor> readable_current_monitor(shell::Window& window) {
    auto monitor = window.current_monitor();
    if (!monitor) {
        platform::print_err("[Échelle] current_monitor a échoué : {}", monitor.error());
        return std::nullopt;
    }
    if (!*monitor) {
        platform::print_err("[Échelle] Aucun moniteur rendu par current_monitor");
        return std::nullopt;
    }
    return **monitor;
}

Echelle window_scale(shell::Window& window, double applied) {
    Echelle record;
    if (const auto monitor = readable_current_monitor(window)) {
        record.largeur = monitor->size.width;
        record.hauteur = monitor->size.height;
        record.systeme = monitor->scale_factor;
    }
    record.automatique = auto_zoom_factor(record.largeur, record.hauteur, record.systeme);
    record.applique = applied;
    return record;
}

std::expected<std::vector<Ecran>, std::string> list_screens(shell::Shell& shell) {
    const auto main_window = shell.find_window(config::main_window_label);
    if (!main_window) return std::unexpected("Fenetre principale absente");
    auto primary = shell.primary_monitor();
    if (!primary) return std::unexpected(primary.error());
    auto monitors = shell.available_monitors();
    if (!monitors) return std::unexpected(monitors.error());
    const std::string primary_name = *primary ? (*primary)->name : std::string();
    std::vector<Ecran> screens;
    for (const shell::Monitor& monitor : *monitors) {
        screens.push_back({monitor.name, monitor.position.x, monitor.position.y, monitor.size.width,
                           monitor.size.height, monitor.scale_factor,
                           !monitor.name.empty() && monitor.name == primary_name});
    }
    return screens;
}

std::expected<Echelle, std::string> scale_info(shell::Shell& shell,
                                               std::string_view calling_window) {
    const auto window = shell.find_window(calling_window);
    if (!window) return std::unexpected(windows::unknown_window(calling_window));
    return window_scale(*window, 0);
}

std::expected<Echelle, std::string> define_zoom(shell::Shell& shell,
                                                std::string_view calling_window,
                                                std::optional<double> factor) {
    const auto window = shell.find_window(calling_window);
    if (!window) return std::unexpected(windows::unknown_window(calling_window));
    double applied = 1.0;
    if (factor) {
        if (std::isfinite(*factor)) {
            applied = std::clamp(*factor, shell::smallest_zoom, shell::largest_zoom);
        }
    } else {
        const auto monitor = readable_current_monitor(*window);
        if (!monitor) return std::unexpected("moniteur illisible");
        applied =
            auto_zoom_factor(monitor->size.width, monitor->size.height, monitor->scale_factor);
    }
    apply_zoom(*window, applied);
    for (const auto& other : shell.windows()) {
        if (other->label() == calling_window || other->label() == config::splash_window_label) {
            continue;
        }
        apply_zoom(*other, applied);
    }
    return window_scale(*window, applied);
}

}  // namespace ordovan::echelle
