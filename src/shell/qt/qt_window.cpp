#include "shell/qt/qt_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

#include <cmath>

#include <fmt/format.h>

#include "shell/qt/ui_thread.h"

namespace ordovan::shell::qt {

namespace {

using Done = std::expected<void, std::string>;

// Physical pixels from logical ones. Qt rounds logical lengths, so at a fractional scale a
// product can end in .5 and either neighbour is right; the even one is, for the monitor sizes
// that exist (2560 at 150 % is 1707 logical, 2560.5 back).
long to_physical(double logical_length, double ratio) {
    return std::lrint(logical_length * ratio);  // the default rounding: half to even
}

// The screen holding the window's top-left corner, which counts its position and size; also
// for a window not shown yet, which Qt has not given a screen of its own.
const QScreen& screen_of(const QWidget& window) {
    if (const QScreen* at = QGuiApplication::screenAt(window.frameGeometry().topLeft())) return *at;
    const QScreen* screen = window.screen();
    return screen != nullptr ? *screen : *QGuiApplication::primaryScreen();
}

PhysicalPosition physical_point(QPoint logical, const QScreen& screen) {
    const QPoint origin = screen.geometry().topLeft();
    const double ratio = screen.devicePixelRatio();
    return {static_cast<std::int32_t>(origin.x() + to_physical(logical.x() - origin.x(), ratio)),
            static_cast<std::int32_t>(origin.y() + to_physical(logical.y() - origin.y(), ratio))};
}

// A physical point in Qt's coordinates, through the screen that shows it (or `fallback`).
QPoint logical_point(PhysicalPosition physical, const QScreen& fallback) {
    const QScreen* screen = &fallback;
    for (const QScreen* candidate : QGuiApplication::screens()) {
        const Monitor area = monitor_of(*candidate);
        if (physical.x >= area.position.x && physical.y >= area.position.y &&
            physical.x - area.position.x < static_cast<std::int64_t>(area.size.width) &&
            physical.y - area.position.y < static_cast<std::int64_t>(area.size.height)) {
            screen = candidate;
            break;
        }
    }
    const QPoint origin = screen->geometry().topLeft();
    const double ratio = screen->devicePixelRatio();
    return {origin.x() + qRound((physical.x - origin.x()) / ratio),
            origin.y() + qRound((physical.y - origin.y()) / ratio)};
}

}  // namespace

Monitor monitor_of(const QScreen& screen) {
    const double ratio = screen.devicePixelRatio();
    const QRect area = screen.geometry();
    Monitor monitor;
    monitor.name = screen.name().toStdString();
    monitor.position = {area.x(), area.y()};
    monitor.size = {static_cast<std::uint32_t>(to_physical(area.width(), ratio)),
                    static_cast<std::uint32_t>(to_physical(area.height(), ratio))};
    monitor.scale_factor = ratio;
    return monitor;
}

QtWindow::QtWindow(ShellWindow* window) : window_(window), label_(window->label()) {}

template <typename Work>
auto QtWindow::with_window(Work work) -> std::invoke_result_t<Work, ShellWindow&> {
    return on_ui_thread([&]() -> std::invoke_result_t<Work, ShellWindow&> {
        if (window_.isNull()) return std::unexpected("window " + label_ + " is closed");
        return work(*window_);
    });
}

Done QtWindow::show() {
    return with_window([](ShellWindow& window) -> Done {
        window.show();
        return {};
    });
}

Done QtWindow::hide() {
    return with_window([](ShellWindow& window) -> Done {
        window.hide();
        return {};
    });
}

Done QtWindow::close() {
    return with_window([](ShellWindow& window) -> Done {
        window.close_now();
        return {};
    });
}

Done QtWindow::set_focus() {
    return with_window([](ShellWindow& window) -> Done {
        window.raise();
        window.activateWindow();
        return {};
    });
}

Done QtWindow::unminimize() {
    return with_window([](ShellWindow& window) -> Done {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        return {};
    });
}

Done QtWindow::set_title(std::string_view title) {
    return with_window([&](ShellWindow& window) -> Done {
        window.setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
        return {};
    });
}

Done QtWindow::emit_event(std::string_view event, const platform::Json& payload) {
    auto text = platform::to_compact_json(payload);
    if (!text) return std::unexpected(text.error());
    return with_window([&](ShellWindow& window) -> Done {
        window.page()->bridge()->deliver(
            QString::fromUtf8(event.data(), static_cast<qsizetype>(event.size())),
            QString::fromStdString(*text));
        return {};
    });
}

Done QtWindow::eval(std::string_view script) {
    return with_window([&](ShellWindow& window) -> Done {
        window.page()->run_script(
            QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())));
        return {};
    });
}

std::expected<void, ZoomFailure> QtWindow::set_zoom(double factor) {
    auto kept = with_window([&](ShellWindow& window) -> std::expected<double, std::string> {
        window.view()->setZoomFactor(factor);
        return window.view()->zoomFactor();
    });
    if (!kept) return std::unexpected(ZoomFailure{ZoomFailure::Kind::unreachable, kept.error()});
    // The web view leaves its zoom alone for a factor outside the range it supports.
    if (!qFuzzyCompare(*kept, factor)) {
        return std::unexpected(ZoomFailure{
            ZoomFailure::Kind::refused,
            fmt::format("zoom factor {} outside the web view's range; it stays {}", factor, *kept)});
    }
    return {};
}

std::expected<PhysicalPosition, std::string> QtWindow::outer_position() {
    return with_window([](ShellWindow& window) -> std::expected<PhysicalPosition, std::string> {
        return physical_point(window.frameGeometry().topLeft(), screen_of(window));
    });
}

std::expected<PhysicalSize, std::string> QtWindow::inner_size() {
    return with_window([](ShellWindow& window) -> std::expected<PhysicalSize, std::string> {
        // Qt lays a window out when it is shown; a hidden one is laid out here to be measured.
        if (!window.isVisible() && window.layout() != nullptr) {
            window.layout()->invalidate();
            window.layout()->activate();
        }
        const QSize size = window.view()->size();
        const double ratio = screen_of(window).devicePixelRatio();
        return PhysicalSize{static_cast<std::uint32_t>(to_physical(size.width(), ratio)),
                            static_cast<std::uint32_t>(to_physical(size.height(), ratio))};
    });
}

Done QtWindow::set_inner_size(LogicalSize size) {
    return with_window([&](ShellWindow& window) -> Done {
        window.set_inner_size(QSize(qRound(size.width), qRound(size.height)));
        return {};
    });
}

Done QtWindow::set_physical_inner_size(PhysicalSize size) {
    return with_window([&](ShellWindow& window) -> Done {
        const double ratio = screen_of(window).devicePixelRatio();
        window.set_inner_size(QSize(qRound(size.width / ratio), qRound(size.height / ratio)));
        return {};
    });
}

Done QtWindow::set_outer_position(PhysicalPosition position) {
    return with_window([&](ShellWindow& window) -> Done {
        window.move(logical_point(position, screen_of(window)));
        return {};
    });
}

Done QtWindow::center() {
    return with_window([](ShellWindow& window) -> Done {
        window.center_on_screen();
        return {};
    });
}

std::expected<std::optional<Monitor>, std::string> QtWindow::current_monitor() {
    return with_window(
        [](ShellWindow& window) -> std::expected<std::optional<Monitor>, std::string> {
            const QScreen* screen = window.screen();
            if (screen == nullptr) return std::nullopt;
            return monitor_of(*screen);
        });
}

std::expected<std::optional<Monitor>, std::string> QtWindow::primary_monitor() {
    return with_window([](ShellWindow&) -> std::expected<std::optional<Monitor>, std::string> {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return std::nullopt;
        return monitor_of(*screen);
    });
}

std::expected<std::vector<Monitor>, std::string> QtWindow::available_monitors() {
    return with_window([](ShellWindow&) -> std::expected<std::vector<Monitor>, std::string> {
        std::vector<Monitor> monitors;
        for (const QScreen* screen : QGuiApplication::screens()) {
            monitors.push_back(monitor_of(*screen));
        }
        return monitors;
    });
}

Done QtWindow::set_menu_item_text(std::string_view item_id, std::string_view text) {
    return with_window([&](ShellWindow& window) -> Done {
        QWidget* menu = window.menuWidget();
        auto* action = menu == nullptr ? nullptr
                                       : menu->findChild<QAction*>(QString::fromUtf8(
                                             item_id.data(), static_cast<qsizetype>(item_id.size())));
        if (action == nullptr) return std::unexpected("no menu item " + std::string(item_id));
        action->setText(menu_text(text));
        return {};
    });
}

}  // namespace ordovan::shell::qt
