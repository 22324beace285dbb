#include "shell/qt/hidden_from_assistive_technologies.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

namespace ordovan::shell::qt {

namespace {

// The window a web view draws its page through (Qt's QQuickWidget), never shown.
bool drawing_window(const QWindow& window) {
    return window.inherits("QQuickWidgetOffscreenWindow");
}

// The application as assistive technologies see it: its windows, as Qt lists them (no pop-up,
// no desktop), but for the drawing windows.
class ShellApplication : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(windows().size()); }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr ? static_cast<int>(windows().indexOf(child->object())) : -1;
    }

    QAccessibleInterface* child(int index) const override {
        const QObjectList shown = windows();
        if (index < 0 || index >= shown.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }

private:
    static QObjectList windows() {
        QObjectList list;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Popup || window->type() == Qt::Desktop) continue;
            if (drawing_window(*window)) continue;
            if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object()) {
                list.append(root->object());
            }
        }
        return list;
    }
};

QAccessibleInterface* application_without_drawing_windows(const QString&, QObject* object) {
    if (object != nullptr && object == QCoreApplication::instance()) return new ShellApplication;
    return nullptr;
}

}  // namespace

void hide_drawing_windows_from_assistive_technologies() {
    QAccessible::installFactory(application_without_drawing_windows);
}

}  // namespace ordovan::shell::qt
