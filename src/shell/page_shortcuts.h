// The keys a shell window answers itself, whichever page it shows. The page gets every other
// key; these act in the focused window only.
#pragma once

#include <string_view>
#include <vector>

namespace ordovan::shell {

enum class PageKey {
    print,
    find,
    find_next,
    find_previous,
    reload,
    zoom_in,
    zoom_out,
    zoom_reset,
    developer_tools,
    exit_full_screen,
};

// The key combinations of an action, in the portable text of key sequences ("Ctrl+Shift+I").
std::vector<std::string_view> keys_of(PageKey action);

}  // namespace ordovan::shell
