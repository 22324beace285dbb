// The per-run secret shared with the backend. Never printed, logged or stored.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/random.h"

namespace ordovan::commands {

inline constexpr std::string_view security_token_alphabet = platform::random_text_alphabet;
inline constexpr std::size_t security_token_length = 43;

// Deliberately has no stream or format support: the value leaves only through value().
class SecurityToken {
public:
    // 43 characters drawn uniformly from the 64-character alphabet by the OS generator.
    static std::expected<SecurityToken, std::string> generate();

    const std::string& value() const { return value_; }

private:
    explicit SecurityToken(std::string value) : value_(std::move(value)) {}
    std::string value_;
};

}  // namespace ordovan::commands
