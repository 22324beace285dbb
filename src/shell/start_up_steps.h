// The steps of the shell's own start, as the boot trace names them.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace ordovan::shell::start_up {

// These steps concern no particular window, so they are constants; the functions below build their
// text from a window's label.
inline constexpr std::string_view qt_application_ready = "shell: qt_application_ready";
inline constexpr std::string_view web_profile_ready = "shell: web_profile_ready";
inline constexpr std::string_view setup_done = "shell: setup_done";

inline std::string window_created(std::string_view label) {
    return fmt::format("shell: window_created label={}", label);
}

// fmt writes a bool as a word: for "main" and true the text is "shell: first_page_loaded
// label=main ok=true".
inline std::string first_page_loaded(std::string_view label, bool ok) {
    return fmt::format("shell: first_page_loaded label={} ok={}", label, ok);
}

inline std::string first_shown(std::string_view label) {
    return fmt::format("shell: first_shown label={}", label);
}

}  // namespace ordovan::shell::start_up
