// The desktop web-view shell as the shell's logic sees it: windows hosting pages, events and
// scripts into pages, monitors, the UI thread. The Qt adapter implements it; tests use an
// in-memory one. Every operation may be called from any thread.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "shell/dialogs.h"

namespace ordovan::shell {

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
    bool operator==(const LogicalSize&) const = default;
};

// Why a page zoom change did not take: the web view could not be reached, or it refused the
// factor.
struct ZoomFailure {
    enum class Kind { unreachable, refused };
    Kind kind;
    std::string message;
};

struct Monitor {
    std::string name;  // empty when the window system gives none
    PhysicalPosition position;
    PhysicalSize size;
    double scale_factor = 1.0;
    bool operator==(const Monitor&) const = default;
};

// States a window is put in and taken out of.
enum class WindowState { minimized, maximized, fullscreen };

// What a window is now.
struct WindowStatus {
    std::string title;
    bool visible = false;
    bool focused = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    // Physical pixels per logical pixel on the window's monitor.
    double scale_factor = 1.0;
};

// The edges of a window that a resize by the pointer moves; none is a move.
struct WindowEdges {
    bool top = false;
    bool bottom = false;
    bool left = false;
    bool right = false;
    bool operator==(const WindowEdges&) const = default;
};

// Why the bytes of a page's blob were not written to a file.
struct BlobFailure {
    enum class Kind { too_large, failed };
    Kind kind;
    std::string reason;  // for `failed`: the web engine's own words
};

// Pages compiled into the program are addressed by name on their own scheme; bytes handed to
// a page wait there too, each under its own name on a host of their own.
inline constexpr std::string_view embedded_scheme = "ordovan";
inline constexpr std::string_view embedded_pages_host = "app";
inline constexpr std::string_view handed_files_host = "files";
std::string embedded_page_url(std::string_view page_name);
std::string handed_file_url(std::string_view name);

struct WindowSpec {
    std::string label;
    std::string url;
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<PhysicalPosition> position;
    std::optional<LogicalSize> min_inner_size;
    bool centered = false;
    bool visible = true;
    bool focused = true;
    bool resizable = true;
    bool decorations = true;
    bool skip_taskbar = false;
    // The application's menu bar, this window's own instance of it.
    bool menu_bar = false;
    // Off: files dropped on the window reach the page's own drag-and-drop handling.
    bool native_file_drop = true;
    // The window shows the backend's interface: its own page stays there (and on the embedded
    // pages); links elsewhere go to the system.
    bool keeps_to_interface = false;
    // The window's title follows its page's.
    bool title_from_page = false;
    // When the page stops answering while the window is visible, the user is offered to reload.
    bool watch_responsiveness = false;
    // What assistive technologies say of the window beside its title; none when empty.
    std::string accessible_description;
};

class Window {
public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;

    virtual std::expected<void, std::string> show() = 0;
    virtual std::expected<void, std::string> hide() = 0;
    // Closes the window as the user would, without asking the close handler.
    virtual std::expected<void, std::string> close() = 0;
    // Asks for the window to close as its close button does: the close handler decides.
    virtual std::expected<void, std::string> request_close() = 0;
    virtual std::expected<void, std::string> set_focus() = 0;
    virtual std::expected<void, std::string> unminimize() = 0;
    virtual std::expected<void, std::string> set_title(std::string_view title) = 0;
    virtual std::expected<WindowStatus, std::string> status() = 0;
    virtual std::expected<void, std::string> set_state(WindowState state, bool on) = 0;
    // Hands the window to the window system, which moves it (no edges) or resizes it by the
    // edges as the pointer goes; false when it does not take it now.
    virtual std::expected<bool, std::string> start_system_drag(WindowEdges edges) = 0;

    // Delivers a named event with a JSON payload to the page's listeners. From a thread other
    // than the UI's it does not wait for the delivery; events keep the order they were sent in.
    virtual std::expected<void, std::string> emit_event(std::string_view event,
                                                        const platform::Json& payload) = 0;
    // Runs a script in the page without waiting for its result.
    virtual std::expected<void, std::string> eval(std::string_view script) = 0;
    // Shows the page at the address; the load starts once the caller has returned.
    virtual std::expected<void, std::string> load(std::string_view url) = 0;
    // Loads again the page the window is for: the last page of the backend's interface it
    // showed, or else the page it was made with.
    virtual std::expected<void, std::string> reload() = 0;
    virtual std::expected<void, ZoomFailure> set_zoom(double factor) = 0;

    virtual std::expected<PhysicalPosition, std::string> outer_position() = 0;
    virtual std::expected<PhysicalSize, std::string> inner_size() = 0;
    virtual std::expected<void, std::string> set_inner_size(LogicalSize size) = 0;
    virtual std::expected<void, std::string> set_physical_inner_size(PhysicalSize size) = 0;
    virtual std::expected<void, std::string> set_outer_position(PhysicalPosition position) = 0;
    virtual std::expected<void, std::string> center() = 0;

    virtual std::expected<std::optional<Monitor>, std::string> current_monitor() = 0;

    // Changes the text of a menu item of this window's own menu bar.
    virtual std::expected<void, std::string> set_menu_item_text(std::string_view item_id,
                                                                std::string_view text) = 0;

    // Opens a dialog modal to the window and returns at once; `done` runs on the UI thread
    // once the user has closed it. Not when the window goes first.
    virtual void open_dialog(const DialogRequest& request,
                             std::function<void(DialogAnswer)> done) = 0;
    // Has the web engine write the bytes of a blob of the window's page (`address`) to `file`,
    // at most `limit` of them, and returns at once; `done` runs once, on the UI thread. Not
    // when the page goes first.
    virtual void save_page_blob(std::string_view address, const std::filesystem::path& file,
                                std::uint64_t limit,
                                std::function<void(std::expected<void, BlobFailure>)> done) = 0;
    // Hands the address to the system (the user's browser, mail or telephone program) under
    // the opener's rules and the budget of what the window's page may open; `user_initiated`
    // says whether the user's click or key press asked for it.
    virtual std::expected<void, std::string> open_with_system(std::string_view address,
                                                              bool user_initiated) = 0;
};

class Shell {
public:
    virtual ~Shell() = default;

    virtual std::shared_ptr<Window> find_window(std::string_view label) = 0;
    // Every open window, in creation order.
    virtual std::vector<std::shared_ptr<Window>> windows() = 0;
    virtual std::expected<std::shared_ptr<Window>, std::string> create_window(
        const WindowSpec& spec) = 0;

    // The monitors of the desktop; none is primary when the window system names none.
    virtual std::expected<std::optional<Monitor>, std::string> primary_monitor() = 0;
    virtual std::expected<std::vector<Monitor>, std::string> available_monitors() = 0;

    // The version of the toolkit the shell runs on.
    virtual std::string runtime_version() const = 0;
    // Forgets what the web engine keeps of the network: the service workers and their caches
    // (its HTTP cache holds nothing). The pages' storage, IndexedDB and cookies stay, and so
    // does every page's connection to its backend.
    virtual void clear_web_caches() = 0;
    // Once the backend has ended: forgets everything the engine kept of what answered on its
    // port, whoever it was — the HTTP cache, the memory cache of every page, the service workers
    // and their caches. The engine then rebuilds its network: a page shown now reaches its
    // backend again once it loads anew, as every window does once the backend is back.
    virtual void forget_backend_answers() = 0;
    // Ends the process with the code. The windows and the notification-area icon go at once
    // and nothing reaches a page any more; the caller returns, and once the web engine has
    // written what pages stored (bounded in time) `last` runs, from any thread, and the
    // process ends. A second call does nothing.
    void exit(int code, std::function<void()> last = {}) { end_process(code, std::move(last)); }

protected:
    virtual void end_process(int code, std::function<void()> last) = 0;
};

}  // namespace ordovan::shell
