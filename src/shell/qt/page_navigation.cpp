#include "shell/qt/page_navigation.h"

#include <QWebEngineNewWindowRequest>

#include <fmt/format.h>

#include "platform/diagnostics.h"
#include "shell/qt/qt_shell.h"
#include "shell/qt/shell_window.h"
#include "shell/qt/system_opener.h"

namespace ordovan::shell::qt {

namespace {

// Addresses in diagnostic lines: a data address may be megabytes long.
std::string shown(const QUrl& url) {
    return platform::line_excerpt(url.toString().toStdString());
}

NavigationKind kind_of(QWebEnginePage::NavigationType type) {
    switch (type) {
        case QWebEnginePage::NavigationTypeLinkClicked:
            return NavigationKind::link;
        case QWebEnginePage::NavigationTypeTyped:
            return NavigationKind::typed;
        case QWebEnginePage::NavigationTypeFormSubmitted:
            return NavigationKind::form;
        case QWebEnginePage::NavigationTypeBackForward:
            return NavigationKind::back_forward;
        case QWebEnginePage::NavigationTypeReload:
            return NavigationKind::reload;
        case QWebEnginePage::NavigationTypeRedirect:
            return NavigationKind::redirect;
        default:
            return NavigationKind::other;
    }
}

void hand_to_system(const QUrl& url, ShellPage& page, bool user_initiated) {
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    if (auto opened = open_with_system(address, page.openings(), user_initiated); !opened) {
        platform::print_out("[Navigation] Adresse non ouverte depuis {} : {}", page.window_label(),
                            opened.error());
    } else {
        platform::print_out("[Navigation] Ouvert dans le navigateur du système : {}", shown(url));
    }
}

}  // namespace

PageAddress page_address(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    int default_port = 0;
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("ws")) default_port = 80;
    if (scheme == QStringLiteral("https") || scheme == QStringLiteral("wss")) default_port = 443;
    return {url.toString(QUrl::FullyEncoded).toStdString(), scheme.toStdString(),
            url.host().toLower().toStdString(), url.port(default_port)};
}

bool accept_navigation(QtShell& shell, ShellPage& page, const QUrl& url,
                       QWebEnginePage::NavigationType type, bool main_frame) {
    const std::string& label = page.window_label();
    const NavigationRequest request{page_address(url), kind_of(type), main_frame, label,
                                    page.keeps_to_interface()};
    switch (
        judge_navigation(request, shell.backend_address(), shell.definition().channel_granted)) {
        case NavigationVerdict::allow:
            return true;
        case NavigationVerdict::allow_if_backend_trusted:
            return shell.granted_load_allowed(label, request.to.text);
        case NavigationVerdict::open_with_system:
            // The engine leaves a frame that sends the page elsewhere without the user's
            // gesture where it is; what comes here only counts.
            hand_to_system(url, page, /*user_initiated=*/true);
            return false;
        case NavigationVerdict::cancel:
            platform::print_out("[Navigation] Refusée dans {} : {}", label, shown(url));
            return false;
    }
    return false;
}

void open_new_window(QtShell& shell, ShellPage& opener, QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    switch (judge_new_window(page_address(url), shell.backend_address())) {
        case NewWindowVerdict::shell_window:
            if (auto allowed =
                    opener.openings().take(url.toString().toStdString(), request.isUserInitiated());
                !allowed) {
                platform::print_out("[Navigation] Nouvelle fenêtre refusée depuis {} : {}",
                                    opener.window_label(), allowed.error());
                return;
            }
            shell.open_page_window(request);
            return;
        case NewWindowVerdict::open_with_system:
            hand_to_system(url, opener, request.isUserInitiated());
            return;
        case NewWindowVerdict::refuse:
            platform::print_out("[Navigation] Nouvelle fenêtre refusée depuis {} : {}",
                                opener.window_label(), shown(url));
            return;
    }
}

}  // namespace ordovan::shell::qt
