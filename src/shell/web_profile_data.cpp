/*
 * Deletes two of the web engine's folders under the profile folder, each on its own: when one
 * cannot be removed, that is reported and the other is still tried.
 */
#include "shell/web_profile_data.h"

#include "platform/links.h"
#include "shell/reports.h"

namespace ordovan::shell {

void remove_kept_network_data(const std::filesystem::path& profile_folder) {
    // The engine's own folder names.
    for (const char* kept : {"Service Worker", "Cache"}) {
        if (const std::error_code error = platform::remove_tree(profile_folder / kept)) {
            report::kept_network_data_not_removed(profile_folder / kept, error);
        }
    }
}

}  // namespace ordovan::shell
