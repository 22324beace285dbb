#include "support/recording_shell.h"

#include <algorithm>
#include <fstream>

#include <fmt/format.h>

namespace ordovan::testing {

using namespace ordovan::shell;

RecordingWindow::RecordingWindow(WindowSpec spec)
    : spec_(std::move(spec)), visible_(spec_.visible) {}

std::expected<void, std::string> RecordingWindow::record(std::string action) {
    std::scoped_lock lock(lock_);
    if (!fail_with.empty()) return std::unexpected(fail_with);
    if (closed_) return std::unexpected("window closed");
    if (auto refused = refuse.find(action.substr(0, action.find(':'))); refused != refuse.end()) {
        return std::unexpected(refused->second);
    }
    actions_.push_back(std::move(action));
    return {};
}

std::vector<std::string> RecordingWindow::actions() const {
    std::scoped_lock lock(lock_);
    return actions_;
}

std::vector<std::string> RecordingWindow::events() const {
    std::vector<std::string> events;
    for (const std::string& action : actions()) {
        if (action.starts_with("emit:")) events.push_back(action.substr(5));
    }
    return events;
}

bool RecordingWindow::visible() const {
    std::scoped_lock lock(lock_);
    return visible_;
}

bool RecordingWindow::closed() const {
    std::scoped_lock lock(lock_);
    return closed_;
}

std::expected<void, std::string> RecordingWindow::show() {
    auto done = record("show");
    if (done) visible_ = true;
    return done;
}

std::expected<void, std::string> RecordingWindow::hide() {
    auto done = record("hide");
    if (done) visible_ = false;
    return done;
}

std::expected<void, std::string> RecordingWindow::request_close() {
    return record("request_close");
}

std::expected<void, std::string> RecordingWindow::close() {
    auto done = record("close");
    if (done) {
        std::scoped_lock lock(lock_);
        closed_ = true;
        visible_ = false;
    }
    return done;
}

std::expected<void, std::string> RecordingWindow::set_focus() {
    return record("focus");
}
std::expected<void, std::string> RecordingWindow::unminimize() {
    return record("unminimize");
}

std::expected<void, std::string> RecordingWindow::set_title(std::string_view title) {
    auto done = record(fmt::format("title:{}", title));
    if (done) {
        std::scoped_lock lock(lock_);
        shown_status.title = title;
    }
    return done;
}

std::expected<WindowStatus, std::string> RecordingWindow::status() {
    if (auto done = record("status"); !done) return std::unexpected(done.error());
    std::scoped_lock lock(lock_);
    WindowStatus status = shown_status;
    status.visible = visible_;
    return status;
}

std::expected<void, std::string> RecordingWindow::set_state(WindowState state, bool on) {
    constexpr std::pair<WindowState, bool WindowStatus::*> flags[] = {
        {WindowState::minimized, &WindowStatus::minimized},
        {WindowState::maximized, &WindowStatus::maximized},
        {WindowState::fullscreen, &WindowStatus::fullscreen},
    };
    const auto* flag =
        std::ranges::find(flags, state, &std::pair<WindowState, bool WindowStatus::*>::first);
    constexpr std::string_view names[] = {"minimized", "maximized", "fullscreen"};
    auto done =
        record(fmt::format("state:{}:{}", names[flag - std::begin(flags)], on ? "on" : "off"));
    if (done) {
        std::scoped_lock lock(lock_);
        shown_status.*(flag->second) = on;
    }
    return done;
}

std::expected<bool, std::string> RecordingWindow::start_system_drag(WindowEdges edges) {
    std::string moved;
    if (edges.top) moved += "top ";
    if (edges.bottom) moved += "bottom ";
    if (edges.left) moved += "left ";
    if (edges.right) moved += "right ";
    if (moved.empty()) moved = "move ";
    moved.pop_back();
    if (auto done = record("drag:" + moved); !done) return std::unexpected(done.error());
    return drags_taken;
}

std::expected<void, std::string> RecordingWindow::emit_event(std::string_view event,
                                                             const platform::Json& payload) {
    return record(fmt::format("emit:{}:{}", event, payload.dump()));
}

std::expected<void, std::string> RecordingWindow::eval(std::string_view script) {
    return record(fmt::format("eval:{}", script));
}

std::expected<void, std::string> RecordingWindow::load(std::string_view url) {
    return record(fmt::format("load:{}", url));
}

std::expected<void, std::string> RecordingWindow::reload() {
    return record("reload");
}

std::expected<void, ZoomFailure> RecordingWindow::set_zoom(double factor) {
    if (auto done = record(fmt::format("zoom:{}", factor)); !done) {
        return std::unexpected(ZoomFailure{ZoomFailure::Kind::unreachable, done.error()});
    }
    if (!zoom_refusal.empty()) {
        return std::unexpected(ZoomFailure{ZoomFailure::Kind::refused, zoom_refusal});
    }
    return {};
}

std::expected<PhysicalPosition, std::string> RecordingWindow::outer_position() {
    if (auto done = record("outer_position"); !done) return std::unexpected(done.error());
    return position;
}

std::expected<PhysicalSize, std::string> RecordingWindow::inner_size() {
    if (auto done = record("inner_size"); !done) return std::unexpected(done.error());
    return size;
}

std::expected<void, std::string> RecordingWindow::set_inner_size(LogicalSize logical) {
    return record(fmt::format("size:{}x{}", logical.width, logical.height));
}

std::expected<void, std::string> RecordingWindow::set_physical_inner_size(PhysicalSize physical) {
    auto done = record(fmt::format("physical_size:{}x{}", physical.width, physical.height));
    if (done) size = physical;
    return done;
}

std::expected<void, std::string> RecordingWindow::set_outer_position(PhysicalPosition at) {
    auto done = record(fmt::format("position:{},{}", at.x, at.y));
    if (done) position = at;
    return done;
}

std::expected<void, std::string> RecordingWindow::center() {
    return record("center");
}

std::expected<std::optional<Monitor>, std::string> RecordingWindow::current_monitor() {
    if (auto done = record("current_monitor"); !done) return std::unexpected(done.error());
    if (monitors.empty()) return std::nullopt;
    return monitors.front();
}

std::expected<void, std::string> RecordingWindow::set_menu_item_text(std::string_view item_id,
                                                                     std::string_view text) {
    auto done = record(fmt::format("menu:{}:{}", item_id, text));
    if (done) menu_item_texts[std::string(item_id)] = std::string(text);
    return done;
}

void RecordingWindow::open_dialog(const DialogRequest& request,
                                  std::function<void(DialogAnswer)> done) {
    if (!record("dialog")) return;
    DialogAnswer answer;
    {
        std::scoped_lock lock(lock_);
        dialogs_.push_back(request);
        answer = dialog_answer;
    }
    done(std::move(answer));
}

std::vector<DialogRequest> RecordingWindow::dialogs() const {
    std::scoped_lock lock(lock_);
    return dialogs_;
}

void RecordingWindow::save_page_blob(std::string_view address, const std::filesystem::path& file,
                                     std::uint64_t limit,
                                     std::function<void(std::expected<void, BlobFailure>)> done) {
    if (!record(fmt::format("blob:{}:{}", address, limit))) return;
    if (blob_failure) return done(std::unexpected(*blob_failure));
    std::ofstream(file, std::ios::binary) << blob_bytes;
    done({});
}

std::expected<void, std::string> RecordingWindow::open_with_system(std::string_view address,
                                                                   bool user_initiated) {
    return record(fmt::format("open:{}:{}", address, user_initiated ? "user" : "script"));
}

std::shared_ptr<Window> RecordingShell::find_window(std::string_view label) {
    return recording_window(label);
}

std::shared_ptr<RecordingWindow> RecordingShell::recording_window(std::string_view label) {
    std::scoped_lock lock(lock_);
    for (const auto& window : windows_) {
        if (window->label() == label && !window->closed()) return window;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Window>> RecordingShell::windows() {
    std::scoped_lock lock(lock_);
    std::vector<std::shared_ptr<Window>> open;
    for (const auto& window : windows_) {
        if (!window->closed()) open.push_back(window);
    }
    return open;
}

std::expected<std::shared_ptr<Window>, std::string> RecordingShell::create_window(
    const WindowSpec& spec) {
    if (!refuse_windows.empty()) return std::unexpected(refuse_windows);
    if (find_window(spec.label)) {
        return std::unexpected(
            fmt::format("a window with the label `{}` already exists", spec.label));
    }
    auto window = std::make_shared<RecordingWindow>(spec);
    if (prepare_window) prepare_window(*window);
    std::scoped_lock lock(lock_);
    windows_.push_back(window);
    return window;
}

void RecordingShell::clear_web_caches() {
    ++web_caches_cleared_;
}

std::expected<std::optional<Monitor>, std::string> RecordingShell::primary_monitor() {
    std::scoped_lock lock(lock_);
    if (auto refused = refuse.find("primary_monitor"); refused != refuse.end()) {
        return std::unexpected(refused->second);
    }
    if (monitors.empty()) return std::nullopt;
    return monitors.front();
}

std::expected<std::vector<Monitor>, std::string> RecordingShell::available_monitors() {
    std::scoped_lock lock(lock_);
    if (auto refused = refuse.find("available_monitors"); refused != refuse.end()) {
        return std::unexpected(refused->second);
    }
    return monitors;
}

void RecordingShell::forget_backend_answers() {
    ++backend_answers_forgotten_;
}

void RecordingShell::end_process(int code, std::function<void()> last) {
    if (last) last();
    throw ExitRequested{code};
}

}  // namespace ordovan::testing
