/*
 * Draws the token from platform::random_text and wraps it, or passes on the generator's error.
 */
#include "commands/security_token.h"

namespace ordovan::commands {

std::expected<SecurityToken, std::string> SecurityToken::generate() {
    auto value = platform::random_text(security_token_length);
    if (!value) return std::unexpected(value.error());
    return SecurityToken(std::move(*value));
}

}  // namespace ordovan::commands
