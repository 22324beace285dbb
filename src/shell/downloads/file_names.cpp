#include "shell/downloads/file_names.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/portable_names.h"

namespace ordovan::shell::downloads {

namespace {

// Extensions longer than this are cut with the rest of a long name.
constexpr std::size_t max_kept_extension_bytes = 32;

constexpr std::string_view replacement = "_";

// The length in bytes of the UTF-8 sequence at the start of `text`; nothing when it is not one.
std::optional<std::size_t> sequence_length(std::string_view text) {
    for (std::size_t length = 1; length <= std::min<std::size_t>(4, text.size()); ++length) {
        if (platform::is_valid_utf8(text.substr(0, length))) return length;
    }
    return std::nullopt;
}

char32_t code_point(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    char32_t code = lead & (0x7F >> sequence.size());
    for (std::size_t k = 1; k < sequence.size(); ++k) {
        code = (code << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    }
    return code;
}

bool unfit_for_a_name(char32_t code) {
    const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    // Marks and overrides of writing direction can make "exe.txt" read as "txt.exe".
    const bool direction = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                           (code >= 0x2066 && code <= 0x2069);
    const bool forbidden =
        code < 0x80 && platform::forbidden_in_windows_names(static_cast<char>(code));
    return control || direction || forbidden;
}

// Valid UTF-8 of fitting characters only; anything else becomes "_".
std::string cleaned(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const std::optional<std::size_t> length = sequence_length(text);
        if (!length) {
            out += replacement;
            text.remove_prefix(1);
            continue;
        }
        const std::string_view sequence = text.substr(0, *length);
        out += unfit_for_a_name(code_point(sequence)) ? replacement : sequence;
        text.remove_prefix(*length);
    }
    return out;
}

std::string_view trimmed(std::string_view text) {
    const auto dot_or_space = [](char c) { return c == '.' || c == ' '; };
    while (!text.empty() && dot_or_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && dot_or_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Where the extension starts, if the name has one short enough to keep.
std::size_t extension_start(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name.size();
    return name.size() - dot <= max_kept_extension_bytes ? dot : name.size();
}

// At most `bytes` bytes of the text, cut between two characters.
std::string_view cut(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string bounded(std::string_view name) {
    if (name.size() <= max_file_name_bytes) return std::string(name);
    const std::size_t dot = extension_start(name);
    const std::string_view extension = name.substr(dot);
    return std::string(trimmed(cut(name.substr(0, dot), max_file_name_bytes - extension.size()))) +
           std::string(extension);
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
    const std::size_t separator = suggested.find_last_of("/\\");
    if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
    std::string name(trimmed(cleaned(suggested)));
    if (platform::names_a_windows_device(name)) name.insert(0, replacement);
    name = bounded(name);
    return name.empty() ? std::string(default_file_name) : name;
}

std::string numbered_file_name(std::string_view name, int number) {
    if (number == 0) return std::string(name);
    const std::size_t dot = extension_start(name);
    return fmt::format("{} ({}){}", name.substr(0, dot), number, name.substr(dot));
}

std::string temporary_file_name(std::string_view name, std::string_view unique) {
    return fmt::format("{}.{}.part", name, unique);
}

}  // namespace ordovan::shell::downloads
