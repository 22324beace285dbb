/*
 * Wraps each script body in a function of its own, after a constant that carries the shell's
 * settings. The settings are written as JSON, so a quote or backslash in a label or origin stays
 * inside its literal.
 */
#include "shell/page_scripts.h"

#include <fmt/format.h>

#include "platform/json.h"
#include "shell/shell.h"

namespace ordovan::shell {

std::string bridge_script(std::string_view channel_and_bridge, std::string_view window_label,
                          bool grants_embedded_pages,
                          const std::vector<std::string>& granted_origins) {
    const std::string scheme =
        grants_embedded_pages ? platform::Json(std::string(embedded_scheme) + ":").dump() : "null";
    // The body goes in as an argument, so its own braces are not read as format fields; only the
    // braces of this template are doubled.
    return fmt::format(
        "(function () {{\nconst ordovanGrant = {{scheme: {}, origins: {}, label: {}}};\n{}\n}})();",
        scheme, platform::Json(granted_origins).dump(), platform::Json(window_label).dump(),
        channel_and_bridge);
}

std::string frame_guard_script(std::string_view guard, std::string_view backend_origin) {
    return fmt::format("(function () {{\nconst ordovanFrameGuard = {{backend: {}}};\n{}\n}})();",
                       platform::Json(backend_origin).dump(), guard);
}

}  // namespace ordovan::shell
