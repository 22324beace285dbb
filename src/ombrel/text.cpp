#include "ombrel/text.h"

#include <optional>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ordovan::ombrel {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point encoded by exactly these bytes, when they are one valid UTF-8 sequence.
std::optional<char32_t> code_point(std::string_view sequence) {
    if (sequence.empty() || !platform::is_valid_utf8(sequence)) return std::nullopt;
    const auto lead = static_cast<unsigned char>(sequence[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length != sequence.size()) return std::nullopt;
    constexpr unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = lead & lead_bits[length];
    for (std::size_t index = 1; index < length; ++index)
        code = (code << 6) | (static_cast<unsigned char>(sequence[index]) & 0x3F);
    return code;
}

bool is_white_space(char32_t code) {
    return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 ||
           code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 ||
           code == 0x2029 || code == 0x202F || code == 0x205F || code == 0x3000;
}

// Bytes of the character that starts the text, at most four.
std::size_t first_character_length(std::string_view text) {
    std::size_t length = 1;
    while (length < text.size() && length < 4 &&
           is_continuation(static_cast<unsigned char>(text[length])))
        ++length;
    return length;
}

// Bytes of the character that ends the text, at most four.
std::size_t last_character_length(std::string_view text) {
    std::size_t length = 1;
    while (length < text.size() && length < 4 &&
           is_continuation(static_cast<unsigned char>(text[text.size() - length])))
        ++length;
    return length;
}

bool is_white_space_character(std::string_view character) {
    const auto code = code_point(character);
    return code && is_white_space(*code);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = first_character_length(text);
        if (!is_white_space_character(text.substr(0, length))) break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        const std::size_t length = last_character_length(text);
        if (!is_white_space_character(text.substr(text.size() - length))) break;
        text.remove_suffix(length);
    }
    return text;
}

bool is_blank(std::string_view text) {
    return trim_white_space(text).empty();
}

std::string decode_utf8_lossy(std::string_view bytes) {
    if (platform::is_valid_utf8(bytes)) return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() + 16);
    std::size_t index = 0;
    while (index < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[index]);
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++index;
            continue;
        }
        // How many continuation bytes the lead asks for, and the range of the first one
        // (which rules out overlong forms, surrogates and values above U+10FFFF).
        std::size_t needed = 0;
        unsigned char lowest = 0x80;
        unsigned char highest = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0) lowest = 0xA0;
            if (lead == 0xED) highest = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0) lowest = 0x90;
            if (lead == 0xF4) highest = 0x8F;
        } else {
            text += replacement_character;
            ++index;
            continue;
        }
        std::size_t taken = 1;
        for (; taken <= needed && index + taken < bytes.size(); ++taken) {
            const auto next = static_cast<unsigned char>(bytes[index + taken]);
            const bool fits =
                taken == 1 ? next >= lowest && next <= highest : is_continuation(next);
            if (!fits) break;
        }
        if (taken == needed + 1) {
            text.append(bytes.substr(index, taken));
        } else {
            // The maximal valid prefix becomes one replacement; the byte that broke it is read
            // again as the start of what follows.
            text += replacement_character;
        }
        index += taken;
    }
    return text;
}

std::string path_text(const std::filesystem::path& path) {
    return decode_utf8_lossy(platform::path_to_utf8(path));
}

std::optional<std::string> text_variable(std::string_view name) {
    auto value = platform::environment_variable(name);
    if (!value || !platform::is_valid_utf8(*value)) return std::nullopt;
    return value;
}

}  // namespace ordovan::ombrel
