#include "shell/qt/tray_icon.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "shell/qt/qt_text.h"

namespace ordovan::shell::qt {

TrayIcon::TrayIcon() = default;

TrayIcon::~TrayIcon() = default;

void TrayIcon::show(const std::string& image, const std::vector<TrayMenuItem>& items,
                    Handlers handlers) {
    icon_ =
        std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/ordovan/") + to_qstring(image)));
    auto* menu = new QMenu();
    for (const TrayMenuItem& item : items) {
        if (item.id.empty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(to_qstring(item.label));
        action->setObjectName(to_qstring(item.id));
        QObject::connect(action, &QAction::triggered, [click = handlers.menu_click, id = item.id] {
            if (click) click(id);
        });
    }
    icon_->setContextMenu(menu);
    QObject::connect(icon_.get(), &QSystemTrayIcon::destroyed, menu, &QObject::deleteLater);
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                     [event = std::move(handlers.event)](QSystemTrayIcon::ActivationReason reason) {
                         if (!event) return;
                         if (reason == QSystemTrayIcon::Trigger) {
                             event(TrayEvent::click);
                         } else if (reason == QSystemTrayIcon::DoubleClick) {
                             event(TrayEvent::double_click);
                         }
                     });
    icon_->show();
}

void TrayIcon::remove() {
    icon_.reset();
}

}  // namespace ordovan::shell::qt
