// An in-memory desktop shell that records what the shell's logic asks of it.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace ordovan::testing {

// Thrown by RecordingShell::exit, so a test can see the code instead of losing its process.
struct ExitRequested {
    int code;
};

class RecordingWindow : public shell::Window {
public:
    explicit RecordingWindow(shell::WindowSpec spec);

    const std::string& label() const override { return spec_.label; }

    std::expected<void, std::string> show() override;
    std::expected<void, std::string> hide() override;
    std::expected<void, std::string> close() override;
    // Only recorded: the close handler is the test's to run.
    std::expected<void, std::string> request_close() override;
    std::expected<void, std::string> set_focus() override;
    std::expected<void, std::string> unminimize() override;
    std::expected<void, std::string> set_title(std::string_view title) override;
    std::expected<shell::WindowStatus, std::string> status() override;
    std::expected<void, std::string> set_state(shell::WindowState state, bool on) override;
    std::expected<bool, std::string> start_system_drag(shell::WindowEdges edges) override;
    std::expected<void, std::string> emit_event(std::string_view event,
                                                const platform::Json& payload) override;
    std::expected<void, std::string> eval(std::string_view script) override;
    std::expected<void, std::string> load(std::string_view url) override;
    std::expected<void, std::string> reload() override;
    std::expected<void, shell::ZoomFailure> set_zoom(double factor) override;
    std::expected<shell::PhysicalPosition, std::string> outer_position() override;
    std::expected<shell::PhysicalSize, std::string> inner_size() override;
    std::expected<void, std::string> set_inner_size(shell::LogicalSize size) override;
    std::expected<void, std::string> set_physical_inner_size(shell::PhysicalSize size) override;
    std::expected<void, std::string> set_outer_position(shell::PhysicalPosition position) override;
    std::expected<void, std::string> center() override;
    std::expected<std::optional<shell::Monitor>, std::string> current_monitor() override;
    std::expected<void, std::string> set_menu_item_text(std::string_view item_id,
                                                        std::string_view text) override;
    // Recorded, and closed at once with `dialog_answer`.
    void open_dialog(const shell::DialogRequest& request,
                     std::function<void(shell::DialogAnswer)> done) override;
    // Writes `blob_bytes` to the file at once, or fails with `blob_failure`.
    void save_page_blob(std::string_view address, const std::filesystem::path& file,
                        std::uint64_t limit,
                        std::function<void(std::expected<void, shell::BlobFailure>)> done) override;
    std::expected<void, std::string> open_with_system(std::string_view address,
                                                      bool user_initiated) override;

    // The dialogs opened, in order.
    std::vector<shell::DialogRequest> dialogs() const;

    // What happened, in order: "show", "title:Ordovan", "emit:name:{json}", "eval:script", ...
    std::vector<std::string> actions() const;
    // The events the page received, in order, as "name:{json}".
    std::vector<std::string> events() const;
    const shell::WindowSpec& spec() const { return spec_; }
    bool visible() const;
    bool closed() const;

    // Test controls.
    std::vector<shell::Monitor> monitors;  // the first is current
    shell::PhysicalSize size{1400, 900};
    shell::PhysicalPosition position{0, 0};
    std::string fail_with;  // when set, every operation fails with this text
    // Operations that fail, by the name their action starts with ("show", "position",
    // "current_monitor"...), with their error text.
    std::map<std::string, std::string> refuse;
    std::string zoom_refusal;  // when set, the web view refuses every zoom factor with this text
    std::map<std::string, std::string> menu_item_texts;
    // What status() tells beside the visibility; set_title and set_state change it.
    shell::WindowStatus shown_status;
    bool drags_taken = true;            // whether the window system takes the drags asked for
    shell::DialogAnswer dialog_answer;  // what the user answers every dialog
    std::string blob_bytes;
    std::optional<shell::BlobFailure> blob_failure;

private:
    std::expected<void, std::string> record(std::string action);

    shell::WindowSpec spec_;
    mutable std::mutex lock_;
    std::vector<std::string> actions_;
    bool visible_;
    bool closed_ = false;
    std::vector<shell::DialogRequest> dialogs_;
};

class RecordingShell : public shell::Shell {
public:
    std::shared_ptr<shell::Window> find_window(std::string_view label) override;
    std::vector<std::shared_ptr<shell::Window>> windows() override;
    std::expected<std::shared_ptr<shell::Window>, std::string> create_window(
        const shell::WindowSpec& spec) override;
    std::expected<std::optional<shell::Monitor>, std::string> primary_monitor() override;
    std::expected<std::vector<shell::Monitor>, std::string> available_monitors() override;
    std::string runtime_version() const override { return "recorded"; }
    void clear_web_caches() override;
    void forget_backend_answers() override;

    std::shared_ptr<RecordingWindow> recording_window(std::string_view label);
    int web_caches_cleared() const { return web_caches_cleared_; }
    int backend_answers_forgotten() const { return backend_answers_forgotten_; }
    // Test controls.
    std::vector<shell::Monitor> monitors;  // the first is primary
    // The monitor queries that fail ("primary_monitor", "available_monitors"), with their error.
    std::map<std::string, std::string> refuse;
    // create_window fails with this text when set.
    std::string refuse_windows;
    // Test control: runs on every window create_window makes, before it is handed out.
    std::function<void(RecordingWindow&)> prepare_window;

protected:
    // Runs `last` at once, then throws.
    void end_process(int code, std::function<void()> last) override;

private:
    std::mutex lock_;
    std::vector<std::shared_ptr<RecordingWindow>> windows_;
    std::atomic<int> web_caches_cleared_ = 0;
    std::atomic<int> backend_answers_forgotten_ = 0;
};

}  // namespace ordovan::testing
