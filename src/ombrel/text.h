// Text as the tool integration takes and hands it on: trimmed of Unicode white space, bytes
// from tools and the OS decoded as UTF-8 with invalid sequences replaced, variables as text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ordovan::ombrel {

// Without the Unicode White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

bool is_blank(std::string_view text);

// Valid UTF-8 is kept as it is; each maximal invalid subsequence becomes U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// The path as UTF-8 text, with what is not valid text replaced.
std::string path_text(const std::filesystem::path& path);

// The environment variable's value when it is set and valid text; nothing otherwise.
std::optional<std::string> text_variable(std::string_view name);

}  // namespace ordovan::ombrel
