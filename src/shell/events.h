// Names of the events the desktop shell itself sends to pages. Each notification about a
// window goes to that window's page, except `destroyed_event`, which goes to the windows that
// remain. Payloads are objects that start with the window's `label`.
#pragma once

#include <string_view>

namespace ordovan::shell {

// A command item of the window's menu bar was clicked; the payload is the item id (a string).
inline constexpr std::string_view menu_event = "ordovan://menu";

inline constexpr std::string_view resized_event = "ordovan://resized";  // width, height
inline constexpr std::string_view moved_event = "ordovan://moved";      // x, y
inline constexpr std::string_view focus_event = "ordovan://focus";
inline constexpr std::string_view blur_event = "ordovan://blur";
inline constexpr std::string_view scale_changed_event = "ordovan://scale-changed";  // scaleFactor
inline constexpr std::string_view close_requested_event = "ordovan://close-requested";
inline constexpr std::string_view destroyed_event = "ordovan://destroyed";
inline constexpr std::string_view theme_changed_event = "ordovan://theme-changed";  // theme
// The `theme` of the event for a window background of this lightness (0 to 255).
inline std::string_view theme_name(int background_lightness) {
    return background_lightness < 128 ? "dark" : "light";
}
inline constexpr std::string_view files_dropped_event = "ordovan://files-dropped";  // paths, x, y

// To the window whose page started the download; not about a window, so no label:
// id, name, path, state, received, total (see shell/downloads/download.h).
inline constexpr std::string_view download_event = "ordovan://download";

}  // namespace ordovan::shell
