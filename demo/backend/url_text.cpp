// Percent-decoding, comma lists and HTML escaping for the demo backend's requests.
#include "url_text.h"

namespace ordovan::demo {

namespace {

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// Returns a view into the caller's text, not a copy. Blank text gives an empty view, which
// split_list drops.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must exist: "%4" has i + 2 equal to its size and is refused, while "%41"
        // passes.
        if (i + 2 >= text.size()) return std::nullopt;
        const auto high = hex_digit(text[i + 1]);
        const auto low = hex_digit(text[i + 2]);
        if (!high || !low) return std::nullopt;
        // "2F" gives 2 * 16 + 15 = 47, which is "/".
        decoded += static_cast<char>(*high * 16 + *low);
        // The digits are skipped, so output is never decoded again: "%252F" becomes "%2F", not
        // "/".
        i += 2;
    }
    return decoded;
}

std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const auto comma = text.find(',');
        // With no comma left, find gives npos and substr takes the whole rest.
        const auto item = trimmed(text.substr(0, comma));
        if (!item.empty()) items.emplace_back(item);
        // Without this exit, npos + 1 would wrap to 0, nothing would be removed and the loop would
        // never end.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return items;
}

// One pass over the input, so an "&" already starting an entity is escaped as well: "&lt;" becomes
// "&amp;lt;".
std::string html_escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace ordovan::demo
