#include "shell/qt/qt_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include "shell/qt/ui_thread.h"

namespace ordovan::shell::qt {

namespace {

using Done = std::expected<void, std::string>;

double pixel_ratio(const QWidget& window) { return window.devicePixelRatioF(); }

}  // namespace

Monitor monitor_of(const QScreen& screen) {
    const double ratio = screen.devicePixelRatio();
    const QRect area = screen.geometry();
    Monitor monitor;
    monitor.name = screen.name().toStdString();
    monitor.position = {static_cast<std::int32_t>(std::lround(area.x() * ratio)),
                        static_cast<std::int32_t>(std::lround(area.y() * ratio))};
    monitor.size = {static_cast<std::uint32_t>(std::lround(area.width() * ratio)),
                    static_cast<std::uint32_t>(std::lround(area.height() * ratio))};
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

Done QtWindow::set_zoom(double factor) {
    return with_window([&](ShellWindow& window) -> Done {
        window.view()->setZoomFactor(factor);
        return {};
    });
}

std::expected<PhysicalPosition, std::string> QtWindow::outer_position() {
    return with_window([](ShellWindow& window) -> std::expected<PhysicalPosition, std::string> {
        const QPoint at = window.frameGeometry().topLeft();
        const double ratio = pixel_ratio(window);
        return PhysicalPosition{static_cast<std::int32_t>(std::lround(at.x() * ratio)),
                                static_cast<std::int32_t>(std::lround(at.y() * ratio))};
    });
}

std::expected<PhysicalSize, std::string> QtWindow::inner_size() {
    return with_window([](ShellWindow& window) -> std::expected<PhysicalSize, std::string> {
        const QSize size = window.view()->size();
        const double ratio = pixel_ratio(window);
        return PhysicalSize{static_cast<std::uint32_t>(std::lround(size.width() * ratio)),
                            static_cast<std::uint32_t>(std::lround(size.height() * ratio))};
    });
}

Done QtWindow::set_inner_size(LogicalSize size) {
    return with_window([&](ShellWindow& window) -> Done {
        window.set_inner_size(QSize(qRound(size.width), qRound(size.height)));
        return {};
    });
}

Done QtWindow::set_outer_position(PhysicalPosition position) {
    return with_window([&](ShellWindow& window) -> Done {
        const double ratio = pixel_ratio(window);
        window.move(qRound(position.x / ratio), qRound(position.y / ratio));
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
        action->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return {};
    });
}

}  // namespace ordovan::shell::qt
