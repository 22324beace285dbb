// Folders of the shell's own under the user's data: the user's alone.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace ordovan::platform {

// `base` (the user's data folder) is created when missing and otherwise left as it is. Each
// folder of `inside` below it is the shell's own: created owner-only (POSIX 0700); when it
// exists and is the user's, made owner-only; when it belongs to another user, or is a link of
// another user's, refused. The last folder, or why it cannot be used.
//
// Windows: folders under the user's profile (LOCALAPPDATA, APPDATA, the temporary folder)
// inherit the profile's rights, which admit the user, the system and administrators only. They
// are created with those rights and an existing one is used as it is: a folder an elevated run
// created belongs to the administrators, so ownership alone would refuse the user's own.
std::expected<std::filesystem::path, std::string> prepare_private_folder(
    const std::filesystem::path& base, const std::filesystem::path& inside);

}  // namespace ordovan::platform
