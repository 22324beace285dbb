// The page commands of the native menu.
#include "menu/menu_commands.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "config/app_config.h"
#include "editions/addons.h"
#include "editions/edition.h"
#include "menu/menu_labels.h"

namespace ordovan::menu {

namespace {

using platform::Json;

// The panel items the page reports on, in the order they are retitled; each one's label key is
// its id.
constexpr std::string_view panel_items[] = {
    "view_panel_files", "view_panel_journal",  "view_panel_history",
    "view_panel_db",    "view_panel_problems", "view_panel_inspector",
};

}  // namespace

std::expected<Json, std::string> menu_conditions(const commands::CommandRequest& request) {
    auto modules = request.arguments.string_list("modules");
    if (!modules) return std::unexpected(modules.error());
    Json enabled = Json::object();
    for (const std::string& module : *modules) {
        enabled[module] =
            editions::module_enabled(request.context.edition, module, editions::addon_modules);
    }
    return Json{{"modules", std::move(enabled)}};
}

std::expected<Json, std::string> sync_panel_checks(const commands::CommandRequest& request) {
    auto open_panels = request.arguments.string_list("ouverts");
    if (!open_panels) return std::unexpected(open_panels.error());
    const LabelTable labels =
        label_table(config::load_config(request.context.config_stores).language);
    const std::shared_ptr<shell::Window> window =
        request.context.shell.find_window(request.window_label);
    for (const std::string_view item : panel_items) {
        const std::string label = menu_label(labels, item);
        const bool open = std::ranges::find(*open_panels, item) != open_panels->end();
        const std::string title = open ? fmt::format("✓  {}", label) : fmt::format("    {}", label);
        // A window whose menu bar lacks the item, or that is gone, keeps what it shows.
        if (window) (void)window->set_menu_item_text(item, title);
    }
    return Json(nullptr);
}

}  // namespace ordovan::menu
