// The program's name and version, and the labels of its own two windows, known to every layer.
#pragma once

#include <string_view>

namespace ordovan::config {

// Also the window class and the name of the desktop entry.
inline constexpr std::string_view app_name = "ordovan";
inline constexpr std::string_view app_version = "2.0.0";

inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view splash_window_label = "splashscreen";

}  // namespace ordovan::config
