// The per-run secret shared with the backend. Never printed, logged or stored.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace ordovan::commands {

inline constexpr std::string_view security_token_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
inline constexpr std::size_t security_token_length = 43;

// `length` characters drawn uniformly from the alphabet by the OS generator.
std::expected<std::string, std::string> random_token_text(std::size_t length);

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
