// Case rules for names and protocol words: ASCII letters only, so that UTF-8 text stays as it is.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace ordovan::platform {

inline char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lowercase(std::string_view text) {
    std::string lowered(text.size(), '\0');
    std::ranges::transform(text, lowered.begin(), ascii_lower);
    return lowered;
}

inline bool equal_ignoring_ascii_case(std::string_view left, std::string_view right) {
    return std::ranges::equal(left, right,
                              [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

}  // namespace ordovan::platform
