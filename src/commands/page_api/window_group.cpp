// The window group: the calling window, or the window named by the `label` argument.
#include <fmt/format.h>

#include "commands/page_api/groups.h"

namespace ordovan::commands::page_api {

namespace {

using platform::Json;
using Result = std::expected<Json, std::string>;
using shell::Window;
using shell::WindowState;
using shell::WindowStatus;

const Json done = Json(nullptr);

std::expected<std::shared_ptr<Window>, std::string> target_window(const CommandRequest& request) {
    auto label = request.arguments.optional_string("label");
    if (!label) return std::unexpected(label.error());
    return window_named(request, label->value_or(std::string(request.window_label)));
}

Result exists(const CommandRequest& request) {
    auto label = request.arguments.optional_string("label");
    if (!label) return std::unexpected(label.error());
    return Json(!label->has_value() || request.context.shell.find_window(**label) != nullptr);
}

// The row of a change that takes no argument and answers null.
template <std::expected<void, std::string> (Window::*change)()>
Result act(const CommandRequest& request) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    if (auto changed = ((**window).*change)(); !changed) return std::unexpected(changed.error());
    return done;
}

Result put_in_state(const CommandRequest& request, WindowState state, bool on) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    if (auto changed = (*window)->set_state(state, on); !changed) {
        return std::unexpected(changed.error());
    }
    return done;
}

template <WindowState state, bool on>
Result set_state(const CommandRequest& request) {
    return put_in_state(request, state, on);
}

Result toggle_maximize(const CommandRequest& request) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    auto status = (*window)->status();
    if (!status) return std::unexpected(status.error());
    return put_in_state(request, WindowState::maximized, !status->maximized);
}

Result set_fullscreen(const CommandRequest& request) {
    auto fullscreen = request.arguments.boolean("fullscreen");
    if (!fullscreen) return std::unexpected(fullscreen.error());
    return put_in_state(request, WindowState::fullscreen, *fullscreen);
}

// The row of one fact of the window's status.
template <auto fact>
Result status_fact(const CommandRequest& request) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    auto status = (*window)->status();
    if (!status) return std::unexpected(status.error());
    return Json((*status).*fact);
}

Result inner_size(const CommandRequest& request) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    auto size = (*window)->inner_size();
    if (!size) return std::unexpected(size.error());
    return Json{{"width", size->width}, {"height", size->height}};
}

Result outer_position(const CommandRequest& request) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    auto position = (*window)->outer_position();
    if (!position) return std::unexpected(position.error());
    return Json{{"x", position->x}, {"y", position->y}};
}

Result set_title(const CommandRequest& request) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    auto title = request.arguments.string("title");
    if (!title) return std::unexpected(title.error());
    if (auto changed = (*window)->set_title(*title); !changed) {
        return std::unexpected(changed.error());
    }
    return done;
}

Result set_size(const CommandRequest& request) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    auto width = request.arguments.number("width");
    if (!width) return std::unexpected(width.error());
    auto height = request.arguments.number("height");
    if (!height) return std::unexpected(height.error());
    if (!(*width > 0 && *height > 0 && *width < 1e5 && *height < 1e5)) {
        return std::unexpected(fmt::format("invalid window size {} x {}", *width, *height));
    }
    if (auto changed = (*window)->set_inner_size({*width, *height}); !changed) {
        return std::unexpected(changed.error());
    }
    return done;
}

Result set_position(const CommandRequest& request) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    auto x = request.arguments.int32("x");
    if (!x) return std::unexpected(x.error());
    auto y = request.arguments.int32("y");
    if (!y) return std::unexpected(y.error());
    if (auto changed = (*window)->set_outer_position({*x, *y}); !changed) {
        return std::unexpected(changed.error());
    }
    return done;
}

// "North", "SouthEast", "West"...: the edges a resize moves.
std::optional<shell::WindowEdges> edges_of(std::string_view direction) {
    shell::WindowEdges edges;
    const std::pair<std::string_view, bool shell::WindowEdges::*> names[] = {
        {"North", &shell::WindowEdges::top},
        {"South", &shell::WindowEdges::bottom},
        {"East", &shell::WindowEdges::right},
        {"West", &shell::WindowEdges::left},
    };
    std::string_view rest = direction;
    for (const auto& [name, edge] : names) {
        if (rest.starts_with(name)) {
            edges.*edge = true;
            rest.remove_prefix(name.size());
        }
    }
    if (!rest.empty() || edges == shell::WindowEdges{}) return std::nullopt;
    return edges;
}

Result start_dragging(const CommandRequest& request) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    auto taken = (*window)->start_system_drag({});
    if (!taken) return std::unexpected(taken.error());
    if (!*taken) {
        return std::unexpected(std::string("the window system does not move this window now"));
    }
    return done;
}

Result start_resize_dragging(const CommandRequest& request) {
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    auto direction = request.arguments.string("direction");
    if (!direction) return std::unexpected(direction.error());
    const std::optional<shell::WindowEdges> edges = edges_of(*direction);
    if (!edges) return std::unexpected(fmt::format("unknown resize direction `{}`", *direction));
    auto taken = (*window)->start_system_drag(*edges);
    if (!taken) return std::unexpected(taken.error());
    if (!*taken) {
        return std::unexpected(std::string("the window system does not resize this window now"));
    }
    return done;
}

constexpr CommandRow rows[] = {
    {"window.exists", Mode::immediate, exists},
    {"window.show", Mode::immediate, act<&Window::show>},
    {"window.hide", Mode::immediate, act<&Window::hide>},
    // As the user would: the shell's close handling may keep the window.
    {"window.close", Mode::immediate, act<&Window::request_close>},
    {"window.setFocus", Mode::immediate, act<&Window::set_focus>},
    {"window.center", Mode::immediate, act<&Window::center>},
    {"window.unminimize", Mode::immediate, act<&Window::unminimize>},
    {"window.minimize", Mode::immediate, set_state<WindowState::minimized, true>},
    {"window.maximize", Mode::immediate, set_state<WindowState::maximized, true>},
    {"window.unmaximize", Mode::immediate, set_state<WindowState::maximized, false>},
    {"window.toggleMaximize", Mode::immediate, toggle_maximize},
    {"window.setFullscreen", Mode::immediate, set_fullscreen},
    {"window.title", Mode::immediate, status_fact<&WindowStatus::title>},
    {"window.isMaximized", Mode::immediate, status_fact<&WindowStatus::maximized>},
    {"window.isMinimized", Mode::immediate, status_fact<&WindowStatus::minimized>},
    {"window.isVisible", Mode::immediate, status_fact<&WindowStatus::visible>},
    {"window.isFocused", Mode::immediate, status_fact<&WindowStatus::focused>},
    {"window.isFullscreen", Mode::immediate, status_fact<&WindowStatus::fullscreen>},
    {"window.scaleFactor", Mode::immediate, status_fact<&WindowStatus::scale_factor>},
    {"window.innerSize", Mode::immediate, inner_size},
    {"window.outerPosition", Mode::immediate, outer_position},
    {"window.setTitle", Mode::immediate, set_title},
    {"window.setSize", Mode::immediate, set_size},
    {"window.setPosition", Mode::immediate, set_position},
    {"window.startDragging", Mode::immediate, start_dragging},
    {"window.startResizeDragging", Mode::immediate, start_resize_dragging},
};

}  // namespace

std::expected<std::shared_ptr<Window>, std::string> window_named(const CommandRequest& request,
                                                                 std::string_view label) {
    std::shared_ptr<Window> window = request.context.shell.find_window(label);
    if (window == nullptr) return std::unexpected(fmt::format("window not found: {}", label));
    return window;
}

std::span<const CommandRow> window_rows() {
    return rows;
}

}  // namespace ordovan::commands::page_api
