// Builds the menu bar from its layout and the label table of one language.
#include "menu/main_menu.h"

#include <utility>
#include <vector>

#include "editions/edition.h"
#include "menu/menu_labels.h"
#include "menu/menu_layout.h"

namespace ordovan::menu {

namespace {

shell::MenuEntry build_entry(const LayoutEntry& layout, const LabelTable& labels) {
    shell::MenuEntry entry;
    entry.kind = layout.kind;
    switch (layout.kind) {
        case shell::MenuEntry::Kind::item:
            entry.id = std::string(layout.name);
            entry.title = menu_label(labels, item_label_key(layout.name));
            break;
        case shell::MenuEntry::Kind::submenu:
            entry.title = menu_label(labels, layout.name);
            for (const LayoutEntry& child : layout.entries()) {
                entry.entries.push_back(build_entry(child, labels));
            }
            break;
        default:  // separators and the platform's edit items carry nothing of ours
            break;
    }
    return entry;
}

bool shown(const BarSubmenu& submenu, const ModuleTest& module_enabled) {
    if (submenu.module.empty()) return true;
    if (module_enabled(submenu.module)) return true;
    return !submenu.alternative_module.empty() && module_enabled(submenu.alternative_module);
}

}  // namespace

shell::MenuBar build_main_menu(std::string_view language, const ModuleTest& module_enabled) {
    const LabelTable labels = label_table(language);
    const auto layout = menu_layout();
    std::vector<shell::MenuEntry> built;
    built.reserve(layout.size());
    for (const BarSubmenu& submenu : layout)
        built.push_back(build_entry(submenu.submenu, labels));

    shell::MenuBar bar;
    for (std::size_t at = 0; at < layout.size(); ++at) {
        if (shown(layout[at], module_enabled)) bar.push_back(std::move(built[at]));
    }
    return bar;
}

shell::MenuBar build_main_menu(std::string_view language) {
    return build_main_menu(
        language, [](std::string_view module) { return editions::module_enabled(module); });
}

}  // namespace ordovan::menu
