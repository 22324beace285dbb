// What a file or folder name must avoid to name the same file on Windows as on Linux.
#pragma once

#include <algorithm>
#include <string_view>

#include "platform/ascii_case.h"

namespace ordovan::platform {

// Windows opens a device instead of a file for these, whatever the extension ("¹²³" too).
inline constexpr std::string_view windows_device_names[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM0", "COM1", "COM2", "COM3", "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9",   "LPT0",    "LPT1", "LPT2", "LPT3", "LPT4", "LPT5",
    "LPT6", "LPT7", "LPT8", "LPT9", "COM¹",   "COM²",    "COM³", "LPT¹", "LPT²", "LPT³"};

// Characters Windows refuses in a name, besides the controls.
inline constexpr std::string_view windows_forbidden_characters = "<>:\"/\\|?*";

inline bool forbidden_in_windows_names(char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           windows_forbidden_characters.find(c) != std::string_view::npos;
}

// "nul", "Nul.txt", "com1 .log": what comes before the first dot, without the spaces at its
// end, in any case.
inline bool names_a_windows_device(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    return std::ranges::any_of(windows_device_names, [&](std::string_view device) {
        return equal_ignoring_ascii_case(stem, device);
    });
}

}  // namespace ordovan::platform
