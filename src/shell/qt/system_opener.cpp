#include "shell/qt/system_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include <fmt/format.h>

#include "shell/page_api/opener.h"

namespace ordovan::shell::qt {

std::expected<void, std::string> open_with_system(std::string_view address) {
    if (auto allowed = page_api::check_openable(address); !allowed) return allowed;
    const QString text = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
    if (!QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode))) {
        return std::unexpected(fmt::format("the system could not open '{}'", address));
    }
    return {};
}

}  // namespace ordovan::shell::qt
