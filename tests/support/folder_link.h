// Links to folders as a user without privileges makes them: a symbolic link on POSIX, a junction
// on Windows.
#pragma once

#include <filesystem>

namespace ordovan::testing {

// Makes `link` lead to the folder `target`; false when the system cannot. Wine makes neither
// junctions nor symbolic links: there the host's `ln` makes a link, which Wine shows as a reparse
// point of no known kind.
bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link);

// Removes such a link, which Wine cannot remove itself.
void remove_folder_link(const std::filesystem::path& link);

}  // namespace ordovan::testing
