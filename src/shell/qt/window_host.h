// What a window of the shell asks of the shell that holds it: fixed facts, a few checks, and
// what happens to the window and its page. On the UI thread; the host answers and reports, and
// calls no window back from these.
#pragma once

#include <QString>
#include <QWebEnginePage>

#include <memory>
#include <string>
#include <string_view>

#include "shell/handlers.h"
#include "shell/navigation.h"
#include "shell/shell.h"

class QWebEngineNewWindowRequest;
class QWebEngineProfile;

namespace ordovan::shell::qt {

class ShellPage;
class ShellWindow;

class WindowHost {
public:
    // Fixed for the host's life.
    virtual const AppDefinition& definition() const = 0;
    virtual QWebEngineProfile* profile() const = 0;
    // The origin of the backend's interface, where the windows' own pages stay.
    virtual const PageAddress& backend_address() const = 0;
    // The same as a page writes its own origin ("http://localhost:8001").
    virtual const std::string& backend_origin() const = 0;

    // Whether a page of the backend may load in a window that grants it the channel.
    virtual bool granted_load_allowed(const std::string& window_label, std::string_view url) = 0;
    // A window of the shell, without the channel, for a page's new window.
    virtual void open_page_window(QWebEngineNewWindowRequest& request) = 0;

    virtual bool close_requested(ShellWindow& window) = 0;
    virtual void window_event(const std::string& label, WindowEvent event) = 0;
    virtual void forget_window(const std::string& label) = 0;
    virtual void invoke(ShellWindow& window, CallTarget target, const QString& call_id,
                        const QString& name, const QString& arguments_json) = 0;
    virtual void menu_clicked(ShellWindow& window, const std::string& item_id) = 0;
    virtual void page_process_ended(ShellPage& page,
                                    QWebEnginePage::RenderProcessTerminationStatus status,
                                    int exit_code) = 0;

    virtual void start_up_step(std::string_view step) const = 0;
    // Until set-up is done: windows made meanwhile report their first load and show.
    virtual bool starting_up() const = 0;
    // Hidden windows of the start-up load their pages, and get their native windows, after the
    // first page shown has loaded, so that the two do not share the machine; or earlier, when
    // shown or sent a script.
    virtual void load_deferred_pages() = 0;

protected:
    ~WindowHost() = default;
};

}  // namespace ordovan::shell::qt
