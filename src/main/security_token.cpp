#include "main/security_token.h"

#include <array>
#include <cstddef>

#include "platform/random.h"

namespace ordovan::main {

static_assert(security_token_alphabet.size() == 64,
              "one random byte modulo 64 is uniform only for a 64-character alphabet");

std::expected<SecurityToken, std::string> SecurityToken::generate() {
    std::array<std::byte, security_token_length> random{};
    if (auto filled = platform::fill_random(random); !filled) {
        return std::unexpected(filled.error());
    }
    std::string value;
    value.reserve(security_token_length);
    for (const std::byte byte : random) {
        value.push_back(security_token_alphabet[std::to_integer<unsigned>(byte) % 64]);
    }
    return SecurityToken(std::move(value));
}

}  // namespace ordovan::main
