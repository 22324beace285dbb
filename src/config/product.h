// The program's version and the labels of its own two windows, known to every layer.
#pragma once

#include <string_view>

namespace ordovan::config {

inline constexpr std::string_view app_version = "2.0.0";

inline constexpr std::string_view main_window_label = "main";
inline constexpr std::string_view splash_window_label = "splashscreen";

}  // namespace ordovan::config
