#include "echelle/echelle_commands.h"

#include "echelle/displays.h"

namespace ordovan::echelle {

using platform::Json;

CommandResult ecrans_lister(const commands::CommandRequest& request) {
    auto screens = list_screens(request.context.shell);
    if (!screens) return std::unexpected(screens.error());
    Json listed = Json::array();
    for (const Ecran& screen : *screens)
        listed.push_back(to_json(screen));
    return listed;
}

CommandResult echelle_info(const commands::CommandRequest& request) {
    auto scale = scale_info(request.context.shell, request.window_label);
    if (!scale) return std::unexpected(scale.error());
    return to_json(*scale);
}

CommandResult echelle_definir(const commands::CommandRequest& request) {
    auto factor = request.arguments.optional_number("facteur");
    if (!factor) return std::unexpected(factor.error());
    auto scale = define_zoom(request.context.shell, request.window_label, *factor);
    if (!scale) return std::unexpected(scale.error());
    return to_json(*scale);
}

}  // namespace ordovan::echelle
