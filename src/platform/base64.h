// Standard base64 (RFC 4648, with padding), used to carry bytes inside JSON text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ordovan::platform {

std::string base64_encode(std::string_view bytes);
// Nothing when the text is not padded base64 of the standard alphabet.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace ordovan::platform
