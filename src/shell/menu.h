// A native menu bar as data. The shell's logic builds it once; the desktop shell gives every
// window that asks for a menu its own rendering of it, so items are found by id per window.
#pragma once

#include <string>
#include <vector>

namespace ordovan::shell {

struct MenuEntry {
    enum class Kind {
        item,  // a command item: a click reports its id
        separator,
        submenu,
        // The platform's own edit items, with the platform's labels and shortcuts; they act
        // on the focused page and report no click.
        cut,
        copy,
        paste,
        select_all,
    };
    Kind kind = Kind::item;
    std::string id;                  // command items only
    std::string title;               // command items and submenus
    std::vector<MenuEntry> entries;  // submenus only
};

// The bar's submenus, in bar order.
using MenuBar = std::vector<MenuEntry>;

}  // namespace ordovan::shell
