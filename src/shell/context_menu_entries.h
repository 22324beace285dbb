// The entries of a page's context menu: editing, spelling and, for support, inspection.
// Nothing that leaves the interface (back, forward, reload, another address) or that the shell
// does not carry out (view source, save page).
#pragma once

#include <string>
#include <vector>

namespace ordovan::shell {

// What the web view says about the place the user clicked.
struct ContextMenuFacts {
    bool editable = false;
    bool can_cut = false;
    bool can_copy = false;
    bool can_paste = false;
    bool can_select_all = false;
    bool misspelled = false;
    std::vector<std::string> suggestions;
    bool developer_tools = false;
};

struct ContextMenuEntry {
    enum class Kind { suggestion, separator, cut, copy, paste, select_all, inspect };
    Kind kind;
    bool enabled = true;
    std::string suggestion;  // the replacement word, for a suggestion
    bool operator==(const ContextMenuEntry&) const = default;
};

// In order: spelling suggestions for a misspelled word, the edit entries (cut, copy and paste
// in an editable field; elsewhere copy when something is selected), select all, and inspect
// when developer tools are on; groups apart by separators. Entries the page cannot carry out
// now are there, disabled, in an editable field.
std::vector<ContextMenuEntry> context_menu_entries(const ContextMenuFacts& facts);

}  // namespace ordovan::shell
