// What a click on a command item of the menu bar does: one diagnostic line, then a script that
// calls the page's own handler, or, for `quit`, the word that the process is to end.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace ordovan::menu {

enum class MenuAction {
    page_handler,  // calls window.menuHandlers.<method>() when the page has it
    page_script,   // a script of its own
    quit,          // the caller ends the process
};

struct MenuCommand {
    std::string_view id;
    std::string_view log_line;  // empty: nothing is printed
    MenuAction action = MenuAction::page_handler;
    // page_handler: the method when it is not the id in lower camel case.
    std::string_view method;
    // page_script: the whole script.
    std::string_view script;
};

// One row per command item of the menu bar.
std::span<const MenuCommand> menu_commands();

// "open_recent" -> "openRecent": underscores dropped, each word after the first capitalised.
std::string lower_camel_case(std::string_view item_id);

// The script a click evaluates in the page; empty for `quit`.
std::string page_script(const MenuCommand& command);

// Handles a click on the item of `window`'s menu bar. Ids without a row are ignored. The script
// runs in that window's page later; its outcome is not awaited. Answers whether the click asks
// the process to end (`quit`, its line printed): ending it, the backend stopped first, is the
// caller's.
bool dispatch_menu_click(shell::Window& window, std::string_view item_id);

}  // namespace ordovan::menu
