// The shell's icon in the notification area, with its menu.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/handlers.h"

class QSystemTrayIcon;

namespace ordovan::shell::qt {

class TrayIcon {
public:
    struct Handlers {
        std::function<void(TrayEvent)> event;
        std::function<void(std::string_view item_id)> menu_click;
    };

    TrayIcon();
    ~TrayIcon();

    // Shows `image` (one of the embedded icons) with the menu of `items`.
    void show(const std::string& image, const std::vector<TrayMenuItem>& items, Handlers handlers);
    // Takes the icon away at once (Windows would otherwise leave it until the mouse passes
    // over it).
    void remove();
    // The icon, or null before it is shown and once it is removed.
    QSystemTrayIcon* icon() const { return icon_.get(); }

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace ordovan::shell::qt
