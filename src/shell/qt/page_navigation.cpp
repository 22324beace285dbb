#include "shell/qt/page_navigation.h"

#include <QWebEngineNewWindowRequest>

#include "shell/qt/shell_window.h"
#include "shell/qt/system_opener.h"
#include "shell/qt/window_host.h"
#include "shell/reports.h"

namespace ordovan::shell::qt {

namespace {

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
    report::handed_to_system(page.window_label(), url.toString().toStdString(),
                             open_with_system(address, page.openings(), user_initiated));
}

}  // namespace

PageAddress page_address(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const std::string scheme_name = scheme.toStdString();
    return {url.toString(QUrl::FullyEncoded).toStdString(), scheme_name,
            url.host().toLower().toStdString(), url.port(default_port(scheme_name))};
}

bool accept_navigation(WindowHost& host, ShellPage& page, const QUrl& url,
                       QWebEnginePage::NavigationType type, bool main_frame) {
    const std::string& label = page.window_label();
    const NavigationRequest request{page_address(url), kind_of(type), main_frame, label,
                                    page.keeps_to_interface()};
    switch (judge_navigation(request, host.backend_address(), host.definition().channel_granted)) {
        case NavigationVerdict::allow:
            return true;
        case NavigationVerdict::allow_if_backend_trusted:
            return host.granted_load_allowed(label, request.to.text);
        case NavigationVerdict::open_with_system:
            // The engine leaves a frame that sends the page elsewhere without the user's
            // gesture where it is; what comes here only counts.
            hand_to_system(url, page, /*user_initiated=*/true);
            return false;
        case NavigationVerdict::cancel:
            report::navigation_refused(label, url.toString().toStdString());
            return false;
    }
    return false;
}

void open_new_window(WindowHost& host, ShellPage& opener, QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    switch (judge_new_window(page_address(url), host.backend_address())) {
        case NewWindowVerdict::shell_window:
            if (auto allowed =
                    opener.openings().take(url.toString().toStdString(), request.isUserInitiated());
                !allowed) {
                report::new_window_not_allowed(opener.window_label(), allowed.error());
                return;
            }
            host.open_page_window(request);
            return;
        case NewWindowVerdict::open_with_system:
            hand_to_system(url, opener, request.isUserInitiated());
            return;
        case NewWindowVerdict::refuse:
            report::new_window_refused(opener.window_label(), url.toString().toStdString());
            return;
    }
}

}  // namespace ordovan::shell::qt
