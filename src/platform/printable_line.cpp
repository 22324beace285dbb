#include "platform/printable_line.h"

#include <optional>

#include <fmt/format.h>

namespace ordovan::platform {

namespace {

struct Escape {
    std::size_t length;  // of the character escaped, in bytes
    std::string text;
};

// The escape of the character the text starts with; none when it prints as it is.
std::optional<Escape> escape_of(std::string_view text) {
    const auto first = static_cast<unsigned char>(text[0]);
    switch (first) {
        case '\n':
            return Escape{1, "\\n"};
        case '\r':
            return Escape{1, "\\r"};
        case '\t':
            return Escape{1, "\\t"};
        default:
            break;
    }
    if (first < 0x20 || first == 0x7F) return Escape{1, fmt::format("\\x{:02X}", first)};
    // C1 controls, U+0080 to U+009F: their second byte is their number.
    if (first == 0xC2 && text.size() >= 2) {
        const auto second = static_cast<unsigned char>(text[1]);
        if (second >= 0x80 && second <= 0x9F) return Escape{2, fmt::format("\\u{:04X}", second)};
    }
    if (text.starts_with("\u2028")) return Escape{3, "\\u2028"};
    if (text.starts_with("\u2029")) return Escape{3, "\\u2029"};
    return std::nullopt;
}

}  // namespace

std::string printable_line(std::string_view text) {
    if (text.ends_with("\r\n")) {
        text.remove_suffix(2);
    } else if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        if (auto escape = escape_of(text)) {
            result += escape->text;
            text.remove_prefix(escape->length);
        } else {
            result += text[0];
            text.remove_prefix(1);
        }
    }
    return result;
}

}  // namespace ordovan::platform
