/*
 * Decides by the text alone whether an address may go to the system, and words the refusals.
 * check_openable tests the length first, then looks for a listed scheme followed by an acceptable
 * start; nothing is parsed or opened here, so an address that passes may still turn out to be
 * invalid, which is what unparsable_refusal reports.
 */
#include "shell/opener.h"

#include <array>

#include <fmt/format.h>

namespace ordovan::shell {

namespace {

constexpr std::array openable_schemes{std::string_view("mailto:"), std::string_view("tel:"),
                                      std::string_view("http://"), std::string_view("https://")};

bool is_word_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// After the scheme: a letter, digit or underscore, then at least one more character on the
// same line.
bool has_openable_rest(std::string_view rest) {
    return rest.size() >= 2 && is_word_character(rest[0]) && rest[1] != '\n' && rest[1] != '\r';
}

}  // namespace

std::expected<void, std::string> check_openable(std::string_view address) {
    if (address.size() > max_openable_length) {
        // This refusal gives the size and not the address, so an oversized text is not copied into
        // the message.
        return std::unexpected(fmt::format(
            "refused to open an address of {} bytes: addresses longer than {} bytes are not opened",
            address.size(), max_openable_length));
    }
    for (const std::string_view scheme : openable_schemes) {
        if (address.starts_with(scheme) && has_openable_rest(address.substr(scheme.size()))) {
            return {};
        }
    }
    return std::unexpected(fmt::format(
        "refused to open '{}': only mailto:, tel:, http:// and https:// addresses are opened",
        address));
}

std::string unparsable_refusal(std::string_view address) {
    return fmt::format("refused to open '{}': it is not a valid address", address);
}

}  // namespace ordovan::shell
