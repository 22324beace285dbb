// The opener group: addresses handed to the system from the calling window's page.
#include "commands/page_api/groups.h"

namespace ordovan::commands::page_api {

namespace {

using platform::Json;

CommandResult open_url(const CommandRequest& request) {
    auto url = request.arguments.string("url");
    if (!url) return std::unexpected(url.error());
    auto window = window_named(request, request.window_label);
    if (!window) return std::unexpected(window.error());
    // The page interface is called from the page's own script, which the user set going.
    if (auto opened = (*window)->open_with_system(*url, /*user_initiated=*/true); !opened) {
        return std::unexpected(opened.error());
    }
    return Json(nullptr);
}

constexpr CommandRow rows[] = {
    {"opener.openUrl", Mode::immediate, open_url},
};

}  // namespace

std::span<const CommandRow> opener_rows() {
    return rows;
}

}  // namespace ordovan::commands::page_api
