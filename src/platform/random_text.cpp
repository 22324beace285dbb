#include <vector>

#include "platform/random.h"

namespace ordovan::platform {

static_assert(random_text_alphabet.size() == 64,
              "one random byte modulo 64 is uniform only for a 64-character alphabet");

std::expected<std::string, std::string> random_text(std::size_t length) {
    std::vector<std::byte> random(length);
    if (auto filled = fill_random(random); !filled) return std::unexpected(filled.error());
    std::string text;
    text.reserve(length);
    for (const std::byte byte : random) {
        text.push_back(random_text_alphabet[std::to_integer<unsigned>(byte) % 64]);
    }
    return text;
}

}  // namespace ordovan::platform
