// Links told apart from what they lead to, and folder trees removed without ever following one.
// The Windows runtime's std::filesystem follows links and junctions where POSIX's does not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace ordovan::platform {

// Whether a Windows reparse point of this tag is a link: one that stands for another name (a
// symbolic link, a junction, a WSL link), or one whose tag could not be told (0). The others
// (files kept in the cloud, deduplicated ones) are files and folders of their own.
bool is_link_reparse_tag(std::uint32_t tag);

// Whether the path is itself a link (a symbolic link; on Windows also a junction), not what it
// leads to. False when nothing is there or it cannot be told.
bool is_link(const std::filesystem::path& path);

// What is at the path, a link being told as a link, as std::filesystem::symlink_status says on
// POSIX: the Windows runtime's symlink_status follows links.
std::filesystem::file_status link_status(const std::filesystem::path& path, std::error_code& error);

// Removes what is at the path, a folder with everything in it. A link, at the path or inside,
// is removed as a link and never followed, so nothing outside the tree is touched. Nothing at
// the path is no error.
std::error_code remove_tree(const std::filesystem::path& path);

}  // namespace ordovan::platform
