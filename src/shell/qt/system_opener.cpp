#include "shell/qt/system_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include <thread>

#include "platform/process.h"
#include "shell/opener.h"
#include "shell/qt/qt_text.h"
#include "shell/refusals.h"

namespace ordovan::shell::qt {

namespace {

std::expected<void, std::string> hand_over(const QUrl& url) {
    const std::string shown = url.toString().toStdString();
#ifdef _WIN32
    if (!QDesktopServices::openUrl(url)) {
        return std::unexpected(refusal::system_could_not_open(shown));
    }
#else
    // The desktop's opener, as Qt would start it, but as a child of the shell's own: it gets
    // the environment the shell was started with, and outlives the shell.
    auto opener =
        platform::Process::start({.program = "xdg-open",
                                  .arguments = {url.toString(QUrl::FullyEncoded).toStdString()},
                                  .output = platform::OutputMode::discard,
                                  .ends_with_shell = false});
    if (!opener) {
        return std::unexpected(refusal::system_could_not_open(shown, opener.error()));
    }
    std::thread([process = std::move(*opener)]() mutable { (void)process.wait(); }).detach();
#endif
    return {};
}

}  // namespace

std::expected<void, std::string> open_with_system(std::string_view address, PageOpenings& openings,
                                                  bool user_initiated) {
    if (auto allowed = check_openable(address); !allowed) return allowed;
    const QUrl url(to_qstring(address), QUrl::StrictMode);
    if (!url.isValid()) return std::unexpected(unparsable_refusal(address));
    if (auto allowed = openings.take(address, user_initiated); !allowed) return allowed;
    return hand_over(url);
}

std::expected<void, std::string> show_folder(const std::filesystem::path& folder) {
    return hand_over(QUrl::fromLocalFile(path_text(folder)));
}

}  // namespace ordovan::shell::qt
