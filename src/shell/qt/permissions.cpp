#include "shell/qt/permissions.h"

#include <QWebEngineSettings>

#include "shell/page_permissions.h"
#include "shell/qt/shell_window.h"

namespace ordovan::shell::qt {

namespace {

PagePermission permission_of(QWebEnginePage::Feature feature) {
    switch (feature) {
        case QWebEnginePage::Notifications:
            return PagePermission::notifications;
        case QWebEnginePage::Geolocation:
            return PagePermission::geolocation;
        case QWebEnginePage::MediaAudioCapture:
            return PagePermission::microphone;
        case QWebEnginePage::MediaVideoCapture:
            return PagePermission::camera;
        case QWebEnginePage::MediaAudioVideoCapture:
            return PagePermission::camera_and_microphone;
        case QWebEnginePage::MouseLock:
            return PagePermission::pointer_lock;
        case QWebEnginePage::DesktopVideoCapture:
            return PagePermission::screen_capture;
        case QWebEnginePage::DesktopAudioVideoCapture:
            return PagePermission::screen_capture_with_sound;
    }
    // Qt 6.4 has no other feature; one of a later Qt is refused as the most intrusive.
    return PagePermission::screen_capture_with_sound;
}

// Scripts of the page may write the clipboard (JavascriptCanAccessClipboard) and read it
// (JavascriptCanPaste, which the engine also asks for navigator.clipboard.readText).
void allow_clipboard(ShellPage& page, const std::string& backend_origin) {
    const std::string origin = page.origin().toStdString();
    const bool frames = page.frames_of_other_origins();
    QWebEngineSettings* settings = page.settings();
    settings->setAttribute(
        QWebEngineSettings::JavascriptCanAccessClipboard,
        permission_granted(PagePermission::clipboard_write, origin, backend_origin, frames));
    settings->setAttribute(
        QWebEngineSettings::JavascriptCanPaste,
        permission_granted(PagePermission::clipboard_read, origin, backend_origin, frames));
}

}  // namespace

void attach_permissions(ShellPage& page, std::string backend_origin) {
    allow_clipboard(page, backend_origin);
    const auto again = [&page, backend_origin] { allow_clipboard(page, backend_origin); };
    QObject::connect(&page, &QWebEnginePage::urlChanged, &page, again);
    QObject::connect(&page, &ShellPage::framesOfOtherOriginsChanged, &page, again);
    QObject::connect(
        &page, &QWebEnginePage::featurePermissionRequested, &page,
        [&page, backend_origin](const QUrl& security_origin, QWebEnginePage::Feature feature) {
            const PagePermission kind = permission_of(feature);
            const std::string origin = origin_of(security_origin).toStdString();
            const bool granted = permission_granted(kind, origin, backend_origin);
            page.setFeaturePermission(security_origin, feature,
                                      granted ? QWebEnginePage::PermissionGrantedByUser
                                              : QWebEnginePage::PermissionDeniedByUser);
            if (!granted) RefusalReport::of_this_run().refused(kind, origin);
        });
}

}  // namespace ordovan::shell::qt
