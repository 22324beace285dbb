// One top-level window of the shell: a web view in a main window, its page and its channel.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/handlers.h"
#include "shell/page_openings.h"
#include "shell/qt/page_bridge.h"

class QWebChannel;

namespace ordovan::shell::qt {

class WindowHost;

// "scheme://host:port" of an address, with the scheme's default port when it names none.
QString origin_of(const QUrl& url);

// A page with the command channel. The page script offers it only to pages the window may
// grant it to, and every message is checked again on arrival.
class ShellPage : public QWebEnginePage {
    Q_OBJECT
public:
    ShellPage(WindowHost& host, const WindowSpec& spec, PageBridge::InvokeHandler on_invoke,
              QObject* parent);

    const std::string& window_label() const { return window_label_; }
    // The window shows the backend's interface (WindowSpec::keeps_to_interface).
    bool keeps_to_interface() const { return keeps_to_interface_; }

    // Whether the page shown now may use the channel; asked again for every message.
    bool granted_now() const;
    PageBridge* bridge() const { return bridge_; }

    // The origin of the page shown now ("scheme://host:port").
    QString origin() const;
    // Answers a call of a page of `caller_origin`, if this page still shows that origin and
    // may use the channel.
    void reply(const QString& call_id, bool ok, const QString& payload,
               const QString& caller_origin);

    // Starts loading the address, or only takes it down for `load_if_deferred`; scripts sent
    // from now on wait for it.
    void load_address(const QUrl& url, bool deferred = false);
    // Starts the load that waited, if any.
    void load_if_deferred();
    // The address of the page shown now, or of the first one while it has not come yet.
    QUrl shown_url() const;

    // Runs the script in the page; while a document loads, once it has loaded (a script run
    // before would be lost with the document it ran in).
    void run_script(const QString& script);

    // Loads the address once the caller is done: safe from within the web view's own calls.
    void load_soon(const QUrl& url);
    // The page the window is for: the last page of the backend's origin it showed, or else
    // the first page it was given.
    QUrl home() const { return home_; }
    // The windows and addresses for the system that this window's pages opened.
    PageOpenings& openings() { return openings_; }
    // The document shown now has loaded a frame of another origin than the backend's.
    bool frames_of_other_origins() const { return frames_of_other_origins_; }

signals:
    // frames_of_other_origins() changed.
    void framesOfOtherOriginsChanged();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;

private:
    // After the page's process ended, whether the next documents got the channel's object.
    void check_bridge();

    WindowHost& host_;
    std::string window_label_;
    bool keeps_to_interface_;
    ChannelGrant grant_;
    QUrl home_;
    PageOpenings openings_;
    bool frames_of_other_origins_ = false;
    int bridge_checks_left_ = 0;
    bool loading_ = false;
    bool deferred_ = false;
    std::vector<QString> waiting_scripts_;
    QUrl requested_url_;
    // The last address asked about and its answer: pages send many messages from one address.
    mutable QUrl granted_url_;
    mutable bool granted_ = false;
    QWebChannel* channel_;
    PageBridge* bridge_;
};

class ShellWindow : public QMainWindow {
    Q_OBJECT
public:
    ShellWindow(WindowHost& host, const WindowSpec& spec);

    const std::string& label() const { return label_; }
    WindowHost& host() const { return host_; }
    QWebEngineView* view() const { return view_; }
    ShellPage* page() const { return page_; }

    // Closes without asking the close handler.
    void close_now();
    // Sends one of the shell's own events to this window's page.
    void notify(std::string_view event, const platform::Json& payload);
    // Sizes the window so that its web view gets `size` logical pixels.
    void set_inner_size(QSize size);
    void center_on_screen();

    ~ShellWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_menu_bar(const MenuBar& menu);

    WindowHost& host_;
    std::string label_;
    QWebEngineView* view_;
    ShellPage* page_;
    bool closing_now_ = false;
    double scale_factor_ = 0;
    // Start-up steps not reported yet.
    struct {
        bool load = false;
        bool show = false;
    } untraced_;
};

// A menu text as Qt shows it literally ("&" is not a mnemonic).
QString menu_text(std::string_view text);

}  // namespace ordovan::shell::qt
