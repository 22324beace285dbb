// Secrets (the security token) hidden from text that leaves the process: logs and relayed lines.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ordovan::platform {

inline constexpr std::string_view secret_mask = "********";

// The text with each occurrence of each secret replaced by the mask. A text that was cut short
// (`cut`) may end with the first part of a secret: that part is masked too.
std::string hide_secrets(std::string_view text, std::span<const std::string> secrets,
                         bool cut = false);

}  // namespace ordovan::platform
