// Bytes from the operating system's cryptographically secure generator.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace ordovan::platform {

std::expected<void, std::string> fill_random(std::span<std::byte> bytes);

// Letters, digits, '-' and '_': safe in addresses, file names and headers.
inline constexpr std::string_view random_text_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// `length` characters drawn uniformly from the alphabet by the OS generator.
std::expected<std::string, std::string> random_text(std::size_t length);

}  // namespace ordovan::platform
