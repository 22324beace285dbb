#include "config/web_data.h"

#include "platform/paths.h"
#include "platform/private_folder.h"

namespace ordovan::config {

std::expected<std::filesystem::path, std::string> prepare_web_data_folder(
    std::string_view appdata_subdir) {
    const auto local = platform::local_app_data_dir();
    if (!local) return std::unexpected("LOCALAPPDATA introuvable");
    return platform::prepare_private_folder(*local,
                                            platform::path_from_utf8(appdata_subdir) / "webview");
}

}  // namespace ordovan::config
