// Text taken from request URLs: percent-decoding, lists and HTML escaping.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan::demo {

// "%2F" becomes "/"; "+" stays "+" (a path, not a form). Nothing for a broken escape.
std::optional<std::string> percent_decode(std::string_view text);

// The non-empty items of a comma-separated list, spaces around them removed.
std::vector<std::string> split_list(std::string_view text);

std::string html_escape(std::string_view text);

}  // namespace ordovan::demo
