// What the web profile's folder may keep from one run to the next.
#pragma once

#include <filesystem>

namespace ordovan::shell {

// Removes what a server gave the engine to keep, which a stranger who once answered on the
// backend's port could have left behind: service workers with their caches, and the disk cache
// of earlier versions. Pages' storage, IndexedDB and cookies stay. Runs before any page loads;
// what cannot be removed is said in the log.
void remove_kept_network_data(const std::filesystem::path& profile_folder);

}  // namespace ordovan::shell
