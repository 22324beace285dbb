// The Qt 6 WebEngine implementation of the desktop shell.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/handlers.h"
#include "shell/navigation.h"
#include "shell/qt/blob_writes.h"
#include "shell/qt/page_bridge.h"
#include "shell/shell.h"

class QSystemTrayIcon;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;

namespace ordovan::shell::qt {

class ShellPage;
class ShellWindow;

class QtShell : public Shell {
public:
    explicit QtShell(AppDefinition definition);
    ~QtShell() override;

    std::shared_ptr<Window> find_window(std::string_view label) override;
    std::vector<std::shared_ptr<Window>> windows() override;
    std::expected<std::shared_ptr<Window>, std::string> create_window(
        const WindowSpec& spec) override;
    std::string runtime_version() const override;
    void run_on_ui_thread(std::function<void()> work) override;
    void clear_web_caches() override;
    void forget_backend_answers() override;

    const AppDefinition& definition() const { return definition_; }
    // The origin of the backend's interface, where the windows' own pages stay.
    const PageAddress& backend_address() const { return backend_address_; }
    // The same as a page writes its own origin ("http://localhost:8001").
    const std::string& backend_origin() const { return backend_origin_; }
    // Whether a page of the backend may load in a window that grants it the channel.
    bool granted_load_allowed(const std::string& window_label, std::string_view url);
    // A window of the shell, without the channel, for a page's new window.
    void open_page_window(QWebEngineNewWindowRequest& request);
    // The open window with this label, or null; on the UI thread.
    ShellWindow* find_shell_window(std::string_view label) const;
    QWebEngineProfile* profile() const { return profile_.get(); }
    // The notification-area icon, or null before start and once a quit has begun.
    QSystemTrayIcon* tray_icon() const { return tray_.get(); }
    BlobWrites& blob_writes() { return blob_writes_; }
    // Bytes read for pages, waiting at their addresses; shared with the file workers.
    const std::shared_ptr<FileHandoff>& file_handoff() const { return definition_.file_handoff; }

    // From the windows, on the UI thread.
    bool close_requested(ShellWindow& window);
    void window_event(const std::string& label, WindowEvent event);
    void forget_window(const std::string& label);
    void invoke(ShellWindow& window, CallTarget target, const QString& call_id, const QString& name,
                const QString& arguments_json);
    void menu_clicked(ShellWindow& window, const std::string& item_id);
    void page_process_ended(ShellPage& page, QWebEnginePage::RenderProcessTerminationStatus status,
                            int exit_code);
    void start_up_step(std::string_view step) const;
    // Until set-up is done: windows made meanwhile report their first load and show.
    bool starting_up() const { return starting_up_; }
    // Hidden windows of the start-up load their pages, and get their native windows, after the
    // first page shown has loaded, so that the two do not share the machine; or earlier, when
    // shown or sent a script.
    void load_deferred_pages();

    // Builds the main window and the notification-area icon, runs the set-up step; an error
    // ends start-up.
    std::expected<void, std::string> start();

protected:
    void end_process(int code, std::function<void()> last) override;

private:
    std::shared_ptr<Window> wrap(ShellWindow* window);
    // A new window on no page yet, wrapped and listed.
    ShellWindow* make_window(const WindowSpec& spec);
    void show_new(ShellWindow& window, const WindowSpec& spec);
    void build_tray_icon();
    // The service workers of the backend's origin and their caches, from its pages; on the UI
    // thread.
    void forget_service_workers();
    void listen_to_the_system();

    AppDefinition definition_;
    PageAddress backend_address_;
    std::string backend_origin_;
    // Where Qt would have kept the profile; emptied once the profile has its own folder.
    QString default_profile_path_;
    std::unique_ptr<QWebEngineProfile> profile_;
    BlobWrites blob_writes_;
    // A quit has started: the windows are going, nothing reaches pages any more.
    bool ending_ = false;
    bool starting_up_ = true;
    // Open windows in creation order, with the wrapper handed out for each.
    std::vector<std::pair<QPointer<ShellWindow>, std::shared_ptr<Window>>> windows_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    // Parent of what listens to the system and to later launches, which goes with the shell.
    std::unique_ptr<QObject> system_listeners_ = std::make_unique<QObject>();
};

// What the web engine takes once, before the QApplication exists: the embedded-page scheme, and
// how the windows are drawn.
void prepare_web_engine();

// Creates the application, the shell and its windows, runs set-up and the event loop. After a
// quit, the windows and the web engine are taken down so that the engine writes what pages
// stored, then the process ends as the quit asked.
int run_qt_shell(int argc, char** argv, AppDefinition definition);

}  // namespace ordovan::shell::qt
