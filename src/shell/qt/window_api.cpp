// The window group of the page interface.
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "platform/arguments.h"
#include "shell/qt/page_api.h"
#include "shell/qt/physical_pixels.h"
#include "shell/qt/qt_shell.h"
#include "shell/qt/shell_window.h"
#include "shell/window_limits.h"

namespace ordovan::shell::qt {

namespace {

using platform::Json;
using Result = std::expected<Json, std::string>;

const Json done = Json(nullptr);

Json inner_size(const ShellWindow& window) {
    const PhysicalSize size = physical_size(window.view()->size(), screen_of(window));
    return Json{{"width", size.width}, {"height", size.height}};
}

Json outer_position(const ShellWindow& window) {
    const PhysicalPosition position =
        physical_point(window.frameGeometry().topLeft(), screen_of(window));
    return Json{{"x", position.x}, {"y", position.y}};
}

std::optional<Qt::Edges> edges_of(std::string_view direction) {
    constexpr std::pair<std::string_view, Qt::Edges::enum_type> directions[] = {
        {"North", Qt::TopEdge},
        {"South", Qt::BottomEdge},
        {"East", Qt::RightEdge},
        {"West", Qt::LeftEdge},
    };
    Qt::Edges edges;
    std::string_view rest = direction;
    for (const auto& [name, edge] : directions) {
        if (rest.starts_with(name)) {
            edges |= edge;
            rest.remove_prefix(name.size());
        }
    }
    if (!rest.empty() || edges == Qt::Edges()) return std::nullopt;
    return edges;
}

Result start_system_move(ShellWindow& window) {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || !handle->startSystemMove()) {
        return std::unexpected(std::string("the window system does not move this window now"));
    }
    return done;
}

Result start_system_resize(ShellWindow& window, const platform::Arguments& arguments) {
    auto direction = arguments.string("direction");
    if (!direction) return std::unexpected(direction.error());
    const std::optional<Qt::Edges> edges = edges_of(*direction);
    if (!edges) return std::unexpected(fmt::format("unknown resize direction `{}`", *direction));
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || !handle->startSystemResize(*edges)) {
        return std::unexpected(std::string("the window system does not resize this window now"));
    }
    return done;
}

Result set_size(ShellWindow& window, const platform::Arguments& arguments) {
    auto width = arguments.number("width");
    if (!width) return std::unexpected(width.error());
    auto height = arguments.number("height");
    if (!height) return std::unexpected(height.error());
    if (!(*width > 0 && *height > 0 && *width < 1e5 && *height < 1e5)) {
        return std::unexpected(fmt::format("invalid window size {} x {}", *width, *height));
    }
    window.set_inner_size(QSize(window_side(*width), window_side(*height)));
    return done;
}

Result set_position(ShellWindow& window, const platform::Arguments& arguments) {
    auto x = arguments.int32("x");
    if (!x) return std::unexpected(x.error());
    auto y = arguments.int32("y");
    if (!y) return std::unexpected(y.error());
    window.move(logical_point({*x, *y}, screen_of(window)));
    return done;
}

void set_state(ShellWindow& window, Qt::WindowState flag, bool on) {
    const Qt::WindowStates state = window.windowState();
    window.setWindowState(on ? state | flag : state & ~flag);
}

using Action = void (*)(ShellWindow&);
using Query = Json (*)(const ShellWindow&);

// Changes that take no argument and answer null.
constexpr std::pair<std::string_view, Action> actions[] = {
    {"show", [](ShellWindow& w) { w.show(); }},
    {"hide", [](ShellWindow& w) { w.hide(); }},
    // As the user would: the shell's close handling may keep the window.
    {"close", [](ShellWindow& w) { w.close(); }},
    {"minimize", [](ShellWindow& w) { w.showMinimized(); }},
    {"unminimize", [](ShellWindow& w) { set_state(w, Qt::WindowMinimized, false); }},
    {"maximize", [](ShellWindow& w) { set_state(w, Qt::WindowMaximized, true); }},
    {"unmaximize", [](ShellWindow& w) { set_state(w, Qt::WindowMaximized, false); }},
    {"toggleMaximize", [](ShellWindow& w) { set_state(w, Qt::WindowMaximized, !w.isMaximized()); }},
    {"setFocus",
     [](ShellWindow& w) {
         w.raise();
         w.activateWindow();
     }},
    {"center", [](ShellWindow& w) { w.center_on_screen(); }},
};

constexpr std::pair<std::string_view, Query> queries[] = {
    {"title", [](const ShellWindow& w) { return Json(w.windowTitle().toStdString()); }},
    {"isMaximized", [](const ShellWindow& w) { return Json(w.isMaximized()); }},
    {"isMinimized", [](const ShellWindow& w) { return Json(w.isMinimized()); }},
    {"isVisible", [](const ShellWindow& w) { return Json(w.isVisible()); }},
    {"isFocused", [](const ShellWindow& w) { return Json(w.isActiveWindow()); }},
    {"isFullscreen", [](const ShellWindow& w) { return Json(w.isFullScreen()); }},
    {"innerSize", inner_size},
    {"outerPosition", outer_position},
    {"scaleFactor", [](const ShellWindow& w) { return Json(w.devicePixelRatioF()); }},
};

Result set_title(ShellWindow& window, const platform::Arguments& arguments) {
    auto title = arguments.string("title");
    if (!title) return std::unexpected(title.error());
    window.setWindowTitle(QString::fromStdString(*title));
    return done;
}

Result set_fullscreen(ShellWindow& window, const platform::Arguments& arguments) {
    auto fullscreen = arguments.boolean("fullscreen");
    if (!fullscreen) return std::unexpected(fullscreen.error());
    set_state(window, Qt::WindowFullScreen, *fullscreen);
    return done;
}

using Change = Result (*)(ShellWindow&, const platform::Arguments&);

constexpr std::pair<std::string_view, Change> changes[] = {
    {"setTitle", set_title},
    {"setFullscreen", set_fullscreen},
    {"setSize", set_size},
    {"setPosition", set_position},
    {"startDragging",
     [](ShellWindow& w, const platform::Arguments&) { return start_system_move(w); }},
    {"startResizeDragging", start_system_resize},
};

template <typename Entry, std::size_t count>
const Entry* find_entry(const Entry (&table)[count], std::string_view member) {
    const auto found = std::ranges::find(table, member, &Entry::first);
    return found == std::end(table) ? nullptr : &*found;
}

Result run(ShellWindow& window, std::string_view member, const platform::Arguments& arguments) {
    if (const auto* action = find_entry(actions, member)) {
        action->second(window);
        return done;
    }
    if (const auto* query = find_entry(queries, member)) return query->second(window);
    if (const auto* change = find_entry(changes, member)) {
        return change->second(window, arguments);
    }
    return std::unexpected(unknown_method(fmt::format("window.{}", member)));
}

}  // namespace

void call_window_api(QtShell& shell, ShellWindow& caller, std::string_view member,
                     const Json& arguments, const Reply& reply) {
    const std::string method = fmt::format("window.{}", member);
    const platform::Arguments reader(method, arguments);
    auto label = reader.optional_string("label");
    if (!label) return reply.reject(label.error());
    ShellWindow* target = label->has_value() ? shell.find_shell_window(**label) : &caller;
    if (member == "exists") return reply.resolve(Json(target != nullptr));
    if (target == nullptr) return reply.reject(fmt::format("window not found: {}", **label));
    const Result outcome = run(*target, member, reader);
    if (outcome) {
        reply.resolve(*outcome);
    } else {
        reply.reject(outcome.error());
    }
}

}  // namespace ordovan::shell::qt
