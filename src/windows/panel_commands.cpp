#include "windows/panel_commands.h"

#include "windows/panel_windows.h"

namespace ordovan::windows {

using platform::Json;

CommandResult fenetre_panneau_ouvrir(const commands::CommandRequest& request) {
    auto panel_ids = request.arguments.string_list("panneaux");
    if (!panel_ids) return std::unexpected(panel_ids.error());
    auto geometry = request.arguments.optional_geometry("geometrie");
    if (!geometry) return std::unexpected(geometry.error());
    auto slot = open_panel_window(request.context.shell, *panel_ids, *geometry);
    if (!slot) return std::unexpected(slot.error());
    return Json(std::move(*slot));
}

CommandResult fenetre_panneau_fermer(const commands::CommandRequest& request) {
    auto label = request.arguments.string("label");
    if (!label) return std::unexpected(label.error());
    if (auto closed = close_window(request.context.shell, *label); !closed) {
        return std::unexpected(closed.error());
    }
    return Json(nullptr);
}

CommandResult fenetres_panneaux_lister(const commands::CommandRequest& request) {
    return Json(open_panel_slots(request.context.shell));
}

CommandResult fenetre_panneau_deplacer(const commands::CommandRequest& request) {
    auto label = request.arguments.string("label");
    if (!label) return std::unexpected(label.error());
    auto x = request.arguments.int32("x");
    if (!x) return std::unexpected(x.error());
    auto y = request.arguments.int32("y");
    if (!y) return std::unexpected(y.error());
    if (auto moved = move_window(request.context.shell, *label, {*x, *y}); !moved) {
        return std::unexpected(moved.error());
    }
    return Json(nullptr);
}

CommandResult fenetre_panneau_geometrie(const commands::CommandRequest& request) {
    auto label = request.arguments.string("label");
    if (!label) return std::unexpected(label.error());
    auto geometry = window_geometry(request.context.shell, *label);
    if (!geometry) return std::unexpected(geometry.error());
    return to_json(*geometry);
}

}  // namespace ordovan::windows
