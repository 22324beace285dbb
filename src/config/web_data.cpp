#include "config/web_data.h"

#include "platform/files.h"
#include "platform/paths.h"

namespace ordovan::config {

std::expected<std::filesystem::path, std::string> prepare_web_data_folder(
    std::string_view appdata_subdir) {
    const auto local = platform::local_app_data_dir();
    if (!local) return std::unexpected("LOCALAPPDATA introuvable");
    const std::filesystem::path folder =
        *local / platform::path_from_utf8(appdata_subdir) / "webview";
    if (auto created = platform::create_private_folders(folder); !created) {
        return std::unexpected(created.error());
    }
    return folder;
}

}  // namespace ordovan::config
