// The Qt 6 WebEngine implementation of the desktop shell: the web profile, the windows, the
// notification-area icon and what listens to the system, put together. Each part carries out
// its own work and calls no other; the shell passes events on to the application's handlers.
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "shell/handlers.h"
#include "shell/navigation.h"
#include "shell/qt/blob_writes.h"
#include "shell/qt/tray_icon.h"
#include "shell/qt/web_profile.h"
#include "shell/qt/window_host.h"
#include "shell/qt/window_registry.h"
#include "shell/shell.h"

namespace ordovan::shell::qt {

class QtShell : public Shell, private WindowHost {
public:
    explicit QtShell(AppDefinition definition);
    ~QtShell() override;

    std::shared_ptr<Window> find_window(std::string_view label) override;
    std::vector<std::shared_ptr<Window>> windows() override;
    std::expected<std::shared_ptr<Window>, std::string> create_window(
        const WindowSpec& spec) override;
    std::expected<std::optional<Monitor>, std::string> primary_monitor() override;
    std::expected<std::vector<Monitor>, std::string> available_monitors() override;
    std::string runtime_version() const override;
    void clear_web_caches() override;
    void forget_backend_answers() override;

    // Builds the main window and the notification-area icon, runs the set-up step; an error
    // ends start-up.
    std::expected<void, std::string> start();
    QWebEngineProfile* profile() const override { return profile_.engine(); }

protected:
    void end_process(int code, std::function<void()> last) override;

private:
    // What the windows ask of their shell (window_host.h), on the UI thread.
    const AppDefinition& definition() const override { return definition_; }
    const PageAddress& backend_address() const override { return backend_address_; }
    const std::string& backend_origin() const override { return backend_origin_; }
    bool granted_load_allowed(const std::string& window_label, std::string_view url) override;
    void open_page_window(QWebEngineNewWindowRequest& request) override;
    bool close_requested(ShellWindow& window) override;
    void window_event(const std::string& label, WindowEvent event) override;
    void forget_window(const std::string& label) override;
    void invoke(ShellWindow& window, CallTarget target, const QString& call_id, const QString& name,
                const QString& arguments_json) override;
    void menu_clicked(ShellWindow& window, const std::string& item_id) override;
    void page_process_ended(ShellPage& page, QWebEnginePage::RenderProcessTerminationStatus status,
                            int exit_code) override;
    void start_up_step(std::string_view step) const override;
    bool starting_up() const override { return starting_up_; }
    void load_deferred_pages() override;

    // A new window on no page yet, wrapped and listed.
    ShellWindow* make_window(const WindowSpec& spec);
    void show_new(ShellWindow& window, const WindowSpec& spec);
    void show_tray_icon();
    // The service workers of the backend's origin and their caches, from its pages; on the UI
    // thread.
    void forget_service_workers();
    void listen_to_the_system();

    AppDefinition definition_;
    PageAddress backend_address_;
    std::string backend_origin_;
    // Before the profile, which outlives them: downloads it cancels as it goes report to the
    // icon, and blob writes are its downloads.
    TrayIcon tray_;
    BlobWrites blob_writes_;
    WebProfile profile_;
    WindowRegistry windows_;
    // A quit has started: the windows are going, nothing reaches pages any more.
    bool ending_ = false;
    bool starting_up_ = true;
    // Parent of what listens to the system and to later launches, and of the shell's timers.
    std::unique_ptr<QObject> system_listeners_ = std::make_unique<QObject>();
};

// Creates the application, the shell and its windows, runs set-up and the event loop. After a
// quit, the windows and the web engine are taken down so that the engine writes what pages
// stored, then the process ends as the quit asked.
int run_qt_shell(int argc, char** argv, AppDefinition definition);

}  // namespace ordovan::shell::qt
