#include "commands/security_token.h"

#include <vector>
#include <cstddef>

#include "platform/random.h"

namespace ordovan::commands {

static_assert(security_token_alphabet.size() == 64,
              "one random byte modulo 64 is uniform only for a 64-character alphabet");

std::expected<std::string, std::string> random_token_text(std::size_t length) {
    std::vector<std::byte> random(length);
    if (auto filled = platform::fill_random(random); !filled) {
        return std::unexpected(filled.error());
    }
    std::string text;
    text.reserve(length);
    for (const std::byte byte : random) {
        text.push_back(security_token_alphabet[std::to_integer<unsigned>(byte) % 64]);
    }
    return text;
}

std::expected<SecurityToken, std::string> SecurityToken::generate() {
    auto value = random_token_text(security_token_length);
    if (!value) return std::unexpected(value.error());
    return SecurityToken(std::move(*value));
}

}  // namespace ordovan::commands
