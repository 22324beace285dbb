#include "shell/qt/app_identity.h"

#include <QApplication>
#include <QIcon>
#include <QString>

#ifdef _WIN32
#include <shobjidl.h>
#include <string>
#endif

#include "shell/qt/qt_text.h"

namespace ordovan::shell::qt {

void apply_app_identity(const AppDefinition& definition) {
    // On X11 the application name is the class of every window (WM_CLASS), so the desktop
    // groups them and matches them with the desktop entry of the same name; on Wayland the
    // desktop file name is the application id.
    QApplication::setApplicationName(to_qstring(definition.name));
    QApplication::setApplicationVersion(to_qstring(definition.version));
    QApplication::setOrganizationName(to_qstring(definition.organization));
    QGuiApplication::setDesktopFileName(to_qstring(definition.name));
#ifdef _WIN32
    // The taskbar groups the windows under the identifier rather than the executable's path.
    const std::wstring identifier = to_qstring(definition.identifier).toStdWString();
    SetCurrentProcessExplicitAppUserModelID(identifier.c_str());
#endif
    QIcon icon;
    for (const std::string& file : definition.icons) {
        icon.addFile(QStringLiteral(":/ordovan/") + to_qstring(file));
    }
    QApplication::setWindowIcon(icon);
}

}  // namespace ordovan::shell::qt
