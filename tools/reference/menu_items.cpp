/*
 * Joins three views of the menu into one list with a record for each row of the dispatch table.
 * The built bar gives an item's place, the layout gives the module its submenu needs, and the
 * dispatch table gives the script and page method. Both maps are filled before the loop and keyed
 * by item id; an id found in neither yields empty strings.
 */
#include "menu_items.h"

#include <map>

#include "menu/main_menu.h"
#include "menu/menu_dispatch.h"
#include "menu/menu_layout.h"

namespace ordovan::reference {

namespace {

// Every item of the bar, with every module present, by id.
void collect_places(const std::vector<shell::MenuEntry>& entries, const std::string& above,
                    std::map<std::string, std::string, std::less<>>& places) {
    for (const shell::MenuEntry& entry : entries) {
        // At the top, where above is empty, "File" stays "File"; one level down, "Open" becomes
        // "File › Open".
        const std::string place = above.empty() ? entry.title : above + " › " + entry.title;
        if (entry.kind == shell::MenuEntry::Kind::submenu)
            collect_places(entry.entries, place, places);
        // emplace keeps the first place when an id occurs twice. Entries of other kinds add
        // nothing.
        if (entry.kind == shell::MenuEntry::Kind::item) places.emplace(entry.id, place);
    }
}

void collect_modules(std::span<const menu::LayoutEntry> entries, const std::string& module,
                     std::map<std::string, std::string, std::less<>>& modules) {
    for (const menu::LayoutEntry& entry : entries) {
        // Nested submenus pass on the module of the bar submenu they hang under.
        if (entry.kind == shell::MenuEntry::Kind::submenu)
            collect_modules(entry.entries(), module, modules);
        if (entry.kind == shell::MenuEntry::Kind::item) modules.emplace(entry.name, module);
    }
}

// The module each item's submenu of the bar needs.
std::map<std::string, std::string, std::less<>> item_modules() {
    std::map<std::string, std::string, std::less<>> modules;
    for (const menu::BarSubmenu& bar_submenu : menu::menu_layout()) {
        std::string module(bar_submenu.module);
        // With modules a and b the text is "a or b".
        if (!bar_submenu.alternative_module.empty()) {
            module += " or " + std::string(bar_submenu.alternative_module);
        }
        collect_modules(bar_submenu.submenu.entries(), module, modules);
    }
    return modules;
}

}  // namespace

std::vector<MenuItemDoc> menu_items() {
    const auto modules = item_modules();
    std::map<std::string, std::string, std::less<>> places;
    // The predicate accepts every condition, so items that depend on a module get their place too.
    collect_places(menu::build_main_menu("en", [](std::string_view) { return true; }), "", places);
    std::vector<MenuItemDoc> items;
    for (const menu::MenuCommand& command : menu::menu_commands()) {
        const auto place = places.find(command.id);
        std::string method;
        if (command.action == menu::MenuAction::page_handler) {
            // A row without a method of its own gets one derived from its id. For other actions
            // the method stays empty, which keeps the item out of the MenuHandlers type.
            method = command.method.empty() ? menu::lower_camel_case(command.id)
                                            : std::string(command.method);
        }
        const auto module = modules.find(command.id);
        items.push_back({std::string(command.id), place == places.end() ? "" : place->second,
                         menu::page_script(command), std::move(method),
                         module == modules.end() ? "" : module->second});
    }
    return items;
}

}  // namespace ordovan::reference
