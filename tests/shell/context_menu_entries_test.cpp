#include "shell/context_menu_entries.h"

#include <gtest/gtest.h>

namespace ordovan::shell {
namespace {

using Kind = ContextMenuEntry::Kind;

// The entries as text: "-" a separator, "(x)" a disabled x, a suggestion as its word.
std::string menu_of(const ContextMenuFacts& facts) {
    std::string text;
    for (const ContextMenuEntry& entry : context_menu_entries(facts)) {
        std::string name;
        switch (entry.kind) {
            case Kind::suggestion:
                name = entry.suggestion;
                break;
            case Kind::separator:
                name = "-";
                break;
            case Kind::cut:
                name = "cut";
                break;
            case Kind::copy:
                name = "copy";
                break;
            case Kind::paste:
                name = "paste";
                break;
            case Kind::select_all:
                name = "select all";
                break;
            case Kind::inspect:
                name = "inspect";
                break;
        }
        if (!entry.enabled) name = "(" + name + ")";
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

TEST(ContextMenuEntries, EditingSpellingAndInspectionOnly) {
    struct Case {
        const char* where;
        ContextMenuFacts facts;
        std::string menu;
    };
    const Case cases[] = {
        {"page text, nothing selected", {.can_select_all = true}, "select all"},
        {"page text, a selection", {.can_copy = true, .can_select_all = true}, "copy select all"},
        {"empty field", {.editable = true, .can_paste = true}, "(cut) (copy) paste (select all)"},
        {"field with a selection",
         {.editable = true,
          .can_cut = true,
          .can_copy = true,
          .can_paste = true,
          .can_select_all = true},
         "cut copy paste select all"},
        {"misspelled word",
         {.editable = true,
          .can_paste = true,
          .can_select_all = true,
          .misspelled = true,
          .suggestions = {"isotope", "isotopes"}},
         "isotope isotopes - (cut) (copy) paste select all"},
        {"misspelled word without suggestions",
         {.editable = true, .can_select_all = true, .misspelled = true},
         "(cut) (copy) (paste) select all"},
        {"developer tools on",
         {.can_select_all = true, .developer_tools = true},
         "select all - inspect"},
        {"misspelled word, developer tools on",
         {.editable = true, .misspelled = true, .suggestions = {"plomb"}, .developer_tools = true},
         "plomb - (cut) (copy) (paste) (select all) - inspect"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menu_of(c.facts), c.menu) << c.where;
    }
}

}  // namespace
}  // namespace ordovan::shell
