// The shape of the native menu bar: its submenus in bar order, what each one holds, the modules
// that show the gated ones, and the label key of every entry.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "shell/menu.h"

namespace ordovan::menu {

// One entry of the layout. `name` is a command item's id or a submenu's title key.
struct LayoutEntry {
    shell::MenuEntry::Kind kind = shell::MenuEntry::Kind::item;
    std::string_view name;
    const LayoutEntry* first_entry = nullptr;  // a submenu's entries
    std::size_t entry_count = 0;

    std::span<const LayoutEntry> entries() const { return {first_entry, entry_count}; }
};

struct BarSubmenu {
    LayoutEntry submenu;
    // Shown when `module` is enabled or, failing that, `alternative_module`; asked in that order
    // and only as far as needed. Without a module the submenu is always shown.
    std::string_view module;
    std::string_view alternative_module;
};

// Every submenu the bar can hold, in bar order.
std::span<const BarSubmenu> menu_layout();

// The label key of a command item: its id, except for a few items.
std::string_view item_label_key(std::string_view item_id);

}  // namespace ordovan::menu
