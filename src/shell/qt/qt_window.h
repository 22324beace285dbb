// shell::Window over one ShellWindow; every operation runs on the UI thread and fails once
// the window is gone.
#pragma once

#include <QPointer>

#include "shell/qt/blob_writes.h"
#include "shell/qt/shell_window.h"
#include "shell/shell.h"

namespace ordovan::shell::qt {

class QtWindow : public Window {
public:
    // Blobs of the window's page are saved through `blob_writes`, which outlives the window.
    QtWindow(ShellWindow* window, BlobWrites& blob_writes);

    const std::string& label() const override { return label_; }

    std::expected<void, std::string> show() override;
    std::expected<void, std::string> hide() override;
    std::expected<void, std::string> close() override;
    std::expected<void, std::string> request_close() override;
    std::expected<void, std::string> set_focus() override;
    std::expected<void, std::string> unminimize() override;
    std::expected<void, std::string> set_title(std::string_view title) override;
    std::expected<WindowStatus, std::string> status() override;
    std::expected<void, std::string> set_state(WindowState state, bool on) override;
    std::expected<bool, std::string> start_system_drag(WindowEdges edges) override;
    std::expected<void, std::string> emit_event(std::string_view event,
                                                const platform::Json& payload) override;
    std::expected<void, std::string> eval(std::string_view script) override;
    std::expected<void, std::string> load(std::string_view url) override;
    std::expected<void, std::string> reload() override;
    std::expected<void, ZoomFailure> set_zoom(double factor) override;
    std::expected<PhysicalPosition, std::string> outer_position() override;
    std::expected<PhysicalSize, std::string> inner_size() override;
    std::expected<void, std::string> set_inner_size(LogicalSize size) override;
    std::expected<void, std::string> set_physical_inner_size(PhysicalSize size) override;
    std::expected<void, std::string> set_outer_position(PhysicalPosition position) override;
    std::expected<void, std::string> center() override;
    std::expected<std::optional<Monitor>, std::string> current_monitor() override;
    std::expected<void, std::string> set_menu_item_text(std::string_view item_id,
                                                        std::string_view text) override;
    void open_dialog(const DialogRequest& request, std::function<void(DialogAnswer)> done) override;
    void save_page_blob(std::string_view address, const std::filesystem::path& file,
                        std::uint64_t limit,
                        std::function<void(std::expected<void, BlobFailure>)> done) override;
    std::expected<void, std::string> open_with_system(std::string_view address,
                                                      bool user_initiated) override;

private:
    // Runs `work` with the live window on the UI thread.
    template <typename Work>
    auto with_window(Work work) -> std::invoke_result_t<Work, ShellWindow&>;

    QPointer<ShellWindow> window_;
    std::string label_;
    BlobWrites& blob_writes_;
};

// The monitor record of a screen. Qt keeps a screen's top-left corner where the window system
// has it and scales the screen's extent by its pixel ratio from there.
Monitor monitor_of(const class QScreen& screen);

}  // namespace ordovan::shell::qt
