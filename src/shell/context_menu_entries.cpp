#include "shell/context_menu_entries.h"

namespace ordovan::shell {

namespace {

using Kind = ContextMenuEntry::Kind;

// A separator only between two groups.
void start_group(std::vector<ContextMenuEntry>& entries) {
    if (!entries.empty() && entries.back().kind != Kind::separator) {
        entries.push_back({Kind::separator});
    }
}

}  // namespace

std::vector<ContextMenuEntry> context_menu_entries(const ContextMenuFacts& facts) {
    std::vector<ContextMenuEntry> entries;
    if (facts.editable && facts.misspelled) {
        for (const std::string& word : facts.suggestions) {
            entries.push_back({Kind::suggestion, true, word});
        }
    }
    start_group(entries);
    if (facts.editable) {
        entries.push_back({Kind::cut, facts.can_cut});
        entries.push_back({Kind::copy, facts.can_copy});
        entries.push_back({Kind::paste, facts.can_paste});
    } else if (facts.can_copy) {
        entries.push_back({Kind::copy});
    }
    entries.push_back({Kind::select_all, facts.can_select_all});
    if (facts.developer_tools) {
        start_group(entries);
        entries.push_back({Kind::inspect});
    }
    return entries;
}

}  // namespace ordovan::shell
