// Names of the events the desktop shell itself sends to pages. Each notification about a
// window goes to that window's page, except `destroyed_event`, which goes to the windows that
// remain. Payloads are objects that start with the window's `label`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "shell/shell.h"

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

inline constexpr std::string_view files_dropped_event = "ordovan://files-dropped";  // paths, x, y

// The payloads of the events about a window.
platform::Json about_window(std::string_view label);  // focus, blur, close-requested, destroyed
// The theme of a window background of this lightness (0 to 255): "dark" or "light".
platform::Json theme_changed(std::string_view label, int background_lightness);
platform::Json resized(std::string_view label, PhysicalSize inner_size);
platform::Json moved(std::string_view label, PhysicalPosition position);
platform::Json scale_changed(std::string_view label, double scale_factor);
platform::Json files_dropped(std::string_view label, std::vector<std::string> paths,
                             PhysicalPosition at);

// To the window whose page started the download; not about a window, so no label:
// id, name, path, state, received, total (see shell/downloads/download.h).
inline constexpr std::string_view download_event = "ordovan://download";

}  // namespace ordovan::shell
