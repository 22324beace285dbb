// The per-user, per-edition folder of the web engine's data for pages: storage, cookies and
// HTTP cache. It is not the cache folder: clearing the cache leaves it alone.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ordovan::config {

// <local user data folder>/<appdata_subdir>/webview, owner-only (see private_folder.h).
std::expected<std::filesystem::path, std::string> prepare_web_data_folder(
    std::string_view appdata_subdir);

}  // namespace ordovan::config
