#include "shell/page_shortcuts.h"

#include <utility>

namespace ordovan::shell {

namespace {

// "Ctrl+=" is the plus key of keyboards where plus needs Shift.
constexpr std::pair<PageKey, std::string_view> shortcuts[] = {
    {PageKey::print, "Ctrl+P"},
    {PageKey::find, "Ctrl+F"},
    {PageKey::find_next, "F3"},
    {PageKey::find_previous, "Shift+F3"},
    {PageKey::reload, "F5"},
    {PageKey::reload, "Ctrl+R"},
    {PageKey::zoom_in, "Ctrl++"},
    {PageKey::zoom_in, "Ctrl+="},
    {PageKey::zoom_out, "Ctrl+-"},
    {PageKey::zoom_reset, "Ctrl+0"},
    {PageKey::developer_tools, "F12"},
    {PageKey::developer_tools, "Ctrl+Shift+I"},
    {PageKey::exit_full_screen, "Esc"},
};

}  // namespace

std::vector<std::string_view> keys_of(PageKey action) {
    std::vector<std::string_view> keys;
    for (const auto& [candidate, key] : shortcuts) {
        if (candidate == action) keys.push_back(key);
    }
    return keys;
}

}  // namespace ordovan::shell
