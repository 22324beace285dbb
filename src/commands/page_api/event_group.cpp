// The event group: events a page sends to every window.
#include "commands/page_api/groups.h"

namespace ordovan::commands::page_api {

namespace {

using platform::Json;

// Delivered to every window's listeners, the sender's own included.
CommandResult emit_to_all(const CommandRequest& request) {
    auto name = request.arguments.string("event");
    if (!name) return std::unexpected(name.error());
    const Json& arguments = request.arguments.json();
    const Json payload = arguments.is_object() && arguments.contains("payload")
                             ? arguments["payload"]
                             : Json(nullptr);
    for (const auto& window : request.context.shell.windows())
        (void)window->emit_event(*name, payload);
    return Json(nullptr);
}

constexpr CommandRow rows[] = {
    {"event.emit", Mode::immediate, emit_to_all},
};

}  // namespace

std::span<const CommandRow> event_rows() {
    return rows;
}

}  // namespace ordovan::commands::page_api
