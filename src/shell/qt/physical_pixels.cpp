#include "shell/qt/physical_pixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdint>

#include "shell/qt/qt_window.h"
#include "shell/window_limits.h"

namespace ordovan::shell::qt {

long to_physical(double logical_length, double ratio) {
    return std::lrint(logical_length * ratio);  // the default rounding: half to even
}

const QScreen& screen_of(const QWidget& window) {
    if (const QScreen* at = QGuiApplication::screenAt(window.frameGeometry().topLeft())) return *at;
    const QScreen* screen = window.screen();
    return screen != nullptr ? *screen : *QGuiApplication::primaryScreen();
}

PhysicalSize physical_size(QSize logical, const QScreen& screen) {
    const double ratio = screen.devicePixelRatio();
    return {static_cast<std::uint32_t>(to_physical(logical.width(), ratio)),
            static_cast<std::uint32_t>(to_physical(logical.height(), ratio))};
}

PhysicalPosition physical_point(QPoint logical, const QScreen& screen) {
    const QPoint origin = screen.geometry().topLeft();
    const double ratio = screen.devicePixelRatio();
    return {static_cast<std::int32_t>(origin.x() + to_physical(logical.x() - origin.x(), ratio)),
            static_cast<std::int32_t>(origin.y() + to_physical(logical.y() - origin.y(), ratio))};
}

QPoint logical_point(PhysicalPosition physical, const QScreen& fallback) {
    const QScreen* screen = &fallback;
    for (const QScreen* candidate : QGuiApplication::screens()) {
        const Monitor area = monitor_of(*candidate);
        const std::int64_t right = std::int64_t{physical.x} - area.position.x;
        const std::int64_t down = std::int64_t{physical.y} - area.position.y;
        if (right >= 0 && down >= 0 && right < std::int64_t{area.size.width} &&
            down < std::int64_t{area.size.height}) {
            screen = candidate;
            break;
        }
    }
    const QPoint origin = screen->geometry().topLeft();
    const double ratio = screen->devicePixelRatio();
    // Any 32-bit position: computed in double precision, then clamped to what can be shown.
    const auto logical = [ratio](std::int32_t physical_at, int origin_at) {
        return window_coordinate(
            origin_at + std::round((static_cast<double>(physical_at) - origin_at) / ratio));
    };
    return {logical(physical.x, origin.x()), logical(physical.y, origin.y())};
}

}  // namespace ordovan::shell::qt
