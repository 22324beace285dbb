// The window group: the calling window, or the window named by the `label` argument.
#include <algorithm>

#include <fmt/format.h>

#include "commands/page_api/groups.h"

namespace ordovan::commands::page_api {

namespace {

using platform::Json;
using shell::Window;
using shell::WindowState;
using shell::WindowStatus;

// The null answer of a command that succeeds with nothing to report.
const Json done = Json(nullptr);

// Without a `label` argument the request's own window is the target. A label that cannot be read
// is an error and does not fall back to the calling window.
std::expected<std::shared_ptr<Window>, std::string> target_window(const CommandRequest& request) {
    auto label = request.arguments.optional_string("label");
    if (!label) return std::unexpected(label.error());
    return window_named(request, label->value_or(std::string(request.window_label)));
}

// Does not go through on_target, because an unknown label is an ordinary answer here (false) and
// not an error. Without a label the question is about the calling window, so the answer is true
// with no lookup.
CommandResult exists(const CommandRequest& request) {
    auto label = request.arguments.optional_string("label");
    if (!label) return std::unexpected(label.error());
    return Json(!label->has_value() || request.context.shell.find_window(**label) != nullptr);
}

// The row of work on the target window, which `action` does once it is found.
template <CommandResult (*action)(Window&, const CommandRequest&)>
CommandResult on_target(const CommandRequest& request) {
    // The shared pointer held here keeps the window object alive until `action` returns, which is
    // why `action` can take a plain reference.
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    return action(**window, request);
}

// A change that takes no argument and answers null.
template <std::expected<void, std::string> (Window::*change)()>
CommandResult act(Window& window, const CommandRequest&) {
    return as_answer((window.*change)());
}

// The state and its value are template arguments, so each combination is a plain function that
// on_target can take: set_state<WindowState::maximized, false> serves as the unmaximize command.
template <WindowState state, bool on>
CommandResult set_state(Window& window, const CommandRequest&) {
    return as_answer(window.set_state(state, on));
}

// Reads the current status and asks for the opposite. When the status cannot be read, the window
// is left as it was.
CommandResult toggle_maximize(Window& window, const CommandRequest&) {
    auto status = window.status();
    if (!status) return std::unexpected(status.error());
    return as_answer(window.set_state(WindowState::maximized, !status->maximized));
}

// Stands in the table without on_target and looks up its window itself, after checking the
// argument. When both the argument and the label are bad, the answer is therefore the argument's
// error.
CommandResult set_fullscreen(const CommandRequest& request) {
    auto fullscreen = request.arguments.boolean("fullscreen");
    if (!fullscreen) return std::unexpected(fullscreen.error());
    auto window = target_window(request);
    if (!window) return std::unexpected(window.error());
    return as_answer((*window)->set_state(WindowState::fullscreen, *fullscreen));
}

// One fact of the window's status.
template <auto fact>
CommandResult status_fact(Window& window, const CommandRequest&) {
    // `fact` is a pointer to a WindowStatus member, so one template serves the title, the flags
    // and the scale factor, and the type of the JSON value follows that of the member.
    auto status = window.status();
    if (!status) return std::unexpected(status.error());
    return Json((*status).*fact);
}

// A size that cannot be read is answered as an error, so the page never gets a made-up width or
// height.
CommandResult inner_size(Window& window, const CommandRequest&) {
    auto size = window.inner_size();
    if (!size) return std::unexpected(size.error());
    return Json{{"width", size->width}, {"height", size->height}};
}

CommandResult outer_position(Window& window, const CommandRequest&) {
    auto position = window.outer_position();
    if (!position) return std::unexpected(position.error());
    return Json{{"x", position->x}, {"y", position->y}};
}

// The title is read before the window is touched, so a bad argument changes nothing.
CommandResult set_title(Window& window, const CommandRequest& request) {
    auto title = request.arguments.string("title");
    if (!title) return std::unexpected(title.error());
    return as_answer(window.set_title(*title));
}

CommandResult set_size(Window& window, const CommandRequest& request) {
    auto width = request.arguments.number("width");
    if (!width) return std::unexpected(width.error());
    auto height = request.arguments.number("height");
    if (!height) return std::unexpected(height.error());
    // Written as a negated "all good" test so that NaN is refused too, since each comparison with
    // NaN is false. Both bounds are exclusive: 800 x 0 and 100000 x 600 are refused, 99999.5 x 600
    // passes.
    if (!(*width > 0 && *height > 0 && *width < 1e5 && *height < 1e5)) {
        return std::unexpected(fmt::format("invalid window size {} x {}", *width, *height));
    }
    return as_answer(window.set_inner_size({*width, *height}));
}

// Both coordinates must be read before the window moves. No sign check is made, because a monitor
// left of or above the primary one has negative coordinates.
CommandResult set_position(Window& window, const CommandRequest& request) {
    auto x = request.arguments.int32("x");
    if (!x) return std::unexpected(x.error());
    auto y = request.arguments.int32("y");
    if (!y) return std::unexpected(y.error());
    return as_answer(window.set_outer_position({*x, *y}));
}

// The edges a resize in each direction moves.
constexpr std::pair<std::string_view, shell::WindowEdges> resize_directions[] = {
    {"North", {.top = true}},
    {"South", {.bottom = true}},
    {"East", {.right = true}},
    {"West", {.left = true}},
    {"NorthEast", {.top = true, .right = true}},
    {"NorthWest", {.top = true, .left = true}},
    {"SouthEast", {.bottom = true, .right = true}},
    {"SouthWest", {.bottom = true, .left = true}},
};

// A drag the window system takes or not; `refusal` when not.
CommandResult system_drag(Window& window, shell::WindowEdges edges, std::string_view refusal) {
    // The result has two layers: an error when the request itself failed, and false when it was
    // made but the drag was not taken. The page gets an error in both cases, with `refusal` as the
    // text of the second.
    auto taken = window.start_system_drag(edges);
    if (!taken) return std::unexpected(taken.error());
    if (!*taken) return std::unexpected(std::string(refusal));
    return done;
}

CommandResult start_dragging(Window& window, const CommandRequest&) {
    // No edge is set, which asks for a move of the whole window and not a resize.
    return system_drag(window, {}, "the window system does not move this window now");
}

CommandResult start_resize_dragging(Window& window, const CommandRequest& request) {
    auto direction = request.arguments.string("direction");
    if (!direction) return std::unexpected(direction.error());
    // Compares the direction with the first member of each pair. The match is exact, so
    // "NorthEast" gives the top and right edges while "northeast" is unknown.
    const auto* known = std::ranges::find(resize_directions, *direction,
                                          &std::pair<std::string_view, shell::WindowEdges>::first);
    // An unknown direction leaves `known` one past the last entry, so this test must come before
    // `known->second` is read.
    if (known == std::ranges::end(resize_directions)) {
        return std::unexpected(fmt::format("unknown resize direction `{}`", *direction));
    }
    return system_drag(window, known->second, "the window system does not resize this window now");
}

// Ties each method name of the page to a plain function. In on_target<act<&Window::show>>,
// on_target finds the window, act calls the member function and the result becomes the answer.
// Only exists and set_fullscreen take the request directly. An action wrapped in on_target runs
// only once the window has been found.
constexpr CommandRow rows[] = {
    {"window.exists", Mode::immediate, exists},
    {"window.show", Mode::immediate, on_target<act<&Window::show>>},
    {"window.hide", Mode::immediate, on_target<act<&Window::hide>>},
    // As the user would: the shell's close handling may keep the window.
    {"window.close", Mode::immediate, on_target<act<&Window::request_close>>},
    {"window.setFocus", Mode::immediate, on_target<act<&Window::set_focus>>},
    {"window.center", Mode::immediate, on_target<act<&Window::center>>},
    {"window.unminimize", Mode::immediate, on_target<act<&Window::unminimize>>},
    {"window.minimize", Mode::immediate, on_target<set_state<WindowState::minimized, true>>},
    {"window.maximize", Mode::immediate, on_target<set_state<WindowState::maximized, true>>},
    {"window.unmaximize", Mode::immediate, on_target<set_state<WindowState::maximized, false>>},
    {"window.toggleMaximize", Mode::immediate, on_target<toggle_maximize>},
    {"window.setFullscreen", Mode::immediate, set_fullscreen},
    {"window.title", Mode::immediate, on_target<status_fact<&WindowStatus::title>>},
    {"window.isMaximized", Mode::immediate, on_target<status_fact<&WindowStatus::maximized>>},
    {"window.isMinimized", Mode::immediate, on_target<status_fact<&WindowStatus::minimized>>},
    {"window.isVisible", Mode::immediate, on_target<status_fact<&WindowStatus::visible>>},
    {"window.isFocused", Mode::immediate, on_target<status_fact<&WindowStatus::focused>>},
    {"window.isFullscreen", Mode::immediate, on_target<status_fact<&WindowStatus::fullscreen>>},
    {"window.scaleFactor", Mode::immediate, on_target<status_fact<&WindowStatus::scale_factor>>},
    {"window.innerSize", Mode::immediate, on_target<inner_size>},
    {"window.outerPosition", Mode::immediate, on_target<outer_position>},
    {"window.setTitle", Mode::immediate, on_target<set_title>},
    {"window.setSize", Mode::immediate, on_target<set_size>},
    {"window.setPosition", Mode::immediate, on_target<set_position>},
    {"window.startDragging", Mode::immediate, on_target<start_dragging>},
    {"window.startResizeDragging", Mode::immediate, on_target<start_resize_dragging>},
};

}  // namespace

// Turns the null pointer of a failed lookup into an error that names the label, so a caller that
// gets a value can dereference it without a further test.
std::expected<std::shared_ptr<Window>, std::string> window_named(const CommandRequest& request,
                                                                 std::string_view label) {
    std::shared_ptr<Window> window = request.context.shell.find_window(label);
    if (window == nullptr) return std::unexpected(fmt::format("window not found: {}", label));
    return window;
}

// The rows have static storage, so the span stays valid for the whole run.
std::span<const CommandRow> window_rows() {
    return rows;
}

}  // namespace ordovan::commands::page_api
