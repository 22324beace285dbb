// The menu bar's command items as the reference lists them: where each sits and what a click
// runs in the page.
#pragma once

#include <string>
#include <vector>

namespace ordovan::reference {

struct MenuItemDoc {
    std::string id;
    std::string place;        // "File › Open", in English
    std::string script;       // empty for an item the shell carries out itself
    std::string page_method;  // the window.menuHandlers method it calls, if that is all it does
    std::string module;       // the module its submenu needs ("a or b"), empty when none
};

// In the order of the dispatch table.
std::vector<MenuItemDoc> menu_items();

}  // namespace ordovan::reference
