#include "shell/qt/qt_window.h"

#include <QAction>
#include <QLayout>
#include <QScreen>
#include <QWindow>

#include "shell/qt/blob_writes.h"
#include "shell/qt/dialogs.h"
#include "shell/qt/physical_pixels.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/system_opener.h"
#include "shell/qt/ui_thread.h"
#include "shell/refusals.h"
#include "shell/window_limits.h"

namespace ordovan::shell::qt {

namespace {

using Done = std::expected<void, std::string>;

}  // namespace

Monitor monitor_of(const QScreen& screen) {
    const double ratio = screen.devicePixelRatio();
    const QRect area = screen.geometry();
    Monitor monitor;
    monitor.name = screen.name().toStdString();
    monitor.position = {area.x(), area.y()};
    monitor.size = physical_size(area.size(), screen);
    monitor.scale_factor = ratio;
    return monitor;
}

QtWindow::QtWindow(ShellWindow* window, BlobWrites& blob_writes)
    : window_(window), label_(window->label()), blob_writes_(blob_writes) {}

template <typename Work>
auto QtWindow::with_window(Work work) -> std::invoke_result_t<Work, ShellWindow&> {
    return UiThread::call([&]() -> std::invoke_result_t<Work, ShellWindow&> {
        if (window_.isNull()) return std::unexpected(refusal::window_closed(label_));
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

Done QtWindow::request_close() {
    return with_window([](ShellWindow& window) -> Done {
        window.close();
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
    return set_state(WindowState::minimized, false);
}

Done QtWindow::set_title(std::string_view title) {
    return with_window([&](ShellWindow& window) -> Done {
        window.setWindowTitle(to_qstring(title));
        return {};
    });
}

std::expected<WindowStatus, std::string> QtWindow::status() {
    return with_window([](ShellWindow& window) -> std::expected<WindowStatus, std::string> {
        return WindowStatus{.title = window.windowTitle().toStdString(),
                            .visible = window.isVisible(),
                            .focused = window.isActiveWindow(),
                            .minimized = window.isMinimized(),
                            .maximized = window.isMaximized(),
                            .fullscreen = window.isFullScreen(),
                            .scale_factor = window.devicePixelRatioF()};
    });
}

Done QtWindow::set_state(WindowState state, bool on) {
    return with_window([&](ShellWindow& window) -> Done {
        // A minimized window that was hidden shows in the taskbar.
        if (state == WindowState::minimized && on) {
            window.showMinimized();
            return {};
        }
        const Qt::WindowState flag = state == WindowState::minimized   ? Qt::WindowMinimized
                                     : state == WindowState::maximized ? Qt::WindowMaximized
                                                                       : Qt::WindowFullScreen;
        const Qt::WindowStates now = window.windowState();
        window.setWindowState(on ? now | flag : now & ~flag);
        return {};
    });
}

std::expected<bool, std::string> QtWindow::start_system_drag(WindowEdges edges) {
    return with_window([&](ShellWindow& window) -> std::expected<bool, std::string> {
        QWindow* handle = window.windowHandle();
        if (handle == nullptr) return false;
        if (edges == WindowEdges{}) return handle->startSystemMove();
        Qt::Edges moved;
        if (edges.top) moved |= Qt::TopEdge;
        if (edges.bottom) moved |= Qt::BottomEdge;
        if (edges.left) moved |= Qt::LeftEdge;
        if (edges.right) moved |= Qt::RightEdge;
        return handle->startSystemResize(moved);
    });
}

void QtWindow::open_dialog(const DialogRequest& request, std::function<void(DialogAnswer)> done) {
    (void)with_window([&](ShellWindow& window) -> Done {
        show_dialog(window, request, std::move(done));
        return {};
    });
}

void QtWindow::save_page_blob(std::string_view address, const std::filesystem::path& file,
                              std::uint64_t limit,
                              std::function<void(std::expected<void, BlobFailure>)> done) {
    (void)with_window([&](ShellWindow& window) -> Done {
        blob_writes_.start(*window.page(), address, file, limit, std::move(done));
        return {};
    });
}

Done QtWindow::open_with_system(std::string_view address, bool user_initiated) {
    return with_window([&](ShellWindow& window) -> Done {
        return qt::open_with_system(address, window.page()->openings(), user_initiated);
    });
}

Done QtWindow::emit_event(std::string_view event, const platform::Json& payload) {
    auto text = platform::to_compact_json(payload);
    if (!text) return std::unexpected(text.error());
    auto deliver = [window = window_, name = to_qstring(event),
                    json = QString::fromStdString(*text)] {
        if (!window.isNull()) window->page()->bridge()->deliver(name, json);
    };
    if (UiThread::here()) {
        if (window_.isNull()) return std::unexpected(refusal::window_closed(label_));
        deliver();
        return {};
    }
    // Another thread does not wait for the page; the UI thread delivers in the order sent.
    if (QCoreApplication::closingDown()) return std::unexpected(refusal::shell_closing());
    UiThread::post(std::move(deliver));
    return {};
}

Done QtWindow::eval(std::string_view script) {
    return with_window([&](ShellWindow& window) -> Done {
        window.page()->run_script(to_qstring(script));
        return {};
    });
}

Done QtWindow::load(std::string_view url) {
    return with_window([&](ShellWindow& window) -> Done {
        window.page()->load_soon(QUrl(to_qstring(url)));
        return {};
    });
}

Done QtWindow::reload() {
    return with_window([](ShellWindow& window) -> Done {
        window.page()->load_soon(window.page()->home());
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
        return std::unexpected(
            ZoomFailure{ZoomFailure::Kind::refused, refusal::zoom_out_of_range(factor, *kept)});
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
        return physical_size(window.view()->size(), screen_of(window));
    });
}

Done QtWindow::set_inner_size(LogicalSize size) {
    return with_window([&](ShellWindow& window) -> Done {
        window.set_inner_size(QSize(window_side(size.width), window_side(size.height)));
        return {};
    });
}

Done QtWindow::set_physical_inner_size(PhysicalSize size) {
    return with_window([&](ShellWindow& window) -> Done {
        const double ratio = screen_of(window).devicePixelRatio();
        window.set_inner_size(
            QSize(window_side(size.width / ratio), window_side(size.height / ratio)));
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

Done QtWindow::set_menu_item_text(std::string_view item_id, std::string_view text) {
    return with_window([&](ShellWindow& window) -> Done {
        QWidget* menu = window.menuWidget();
        auto* action = menu == nullptr
                           ? nullptr
                           : menu->findChild<QAction*>(QString::fromUtf8(
                                 item_id.data(), static_cast<qsizetype>(item_id.size())));
        if (action == nullptr) return std::unexpected(refusal::no_menu_item(item_id));
        action->setText(menu_text(text));
        return {};
    });
}

}  // namespace ordovan::shell::qt
