// Bytes from the operating system's cryptographically secure generator.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>

namespace ordovan::platform {

std::expected<void, std::string> fill_random(std::span<std::byte> bytes);

}  // namespace ordovan::platform
