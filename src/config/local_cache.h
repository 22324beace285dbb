// The per-user cache folder, which the shell only measures and empties.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace ordovan::config {

// Empties <local user data folder>/<appdata_subdir>/cache and answers the bytes of the files
// directly inside it (files in sub-folders are removed but not counted).
std::expected<std::uint64_t, std::string> clear_local_cache(std::string_view appdata_subdir);

}  // namespace ordovan::config
