#include "shell/qt/shell_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QMenuBar>
#include <QMimeData>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWindow>

#include <chrono>
#include <utility>

#include "platform/diagnostics.h"
#include "shell/events.h"
#include "shell/page_scripts.h"
#include "shell/qt/context_menu.h"
#include "shell/qt/developer_tools.h"
#include "shell/qt/find_bar.h"
#include "shell/qt/full_screen.h"
#include "shell/qt/handed_files_watch.h"
#include "shell/qt/page_keys.h"
#include "shell/qt/page_navigation.h"
#include "shell/qt/permissions.h"
#include "shell/qt/physical_pixels.h"
#include "shell/qt/print_support.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/responsiveness_watch.h"
#include "shell/qt/window_host.h"
#include "shell/refusals.h"
#include "shell/reports.h"
#include "shell/start_up_steps.h"

namespace ordovan::shell::qt {

namespace {

// A script compiled into the program; a build without it is broken, and says so at once.
std::string resource_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("%s", refusal::resource_missing(path.toStdString()).c_str());
    }
    return file.readAll().toStdString();
}

// A script the page runs as each document starts, before the page's own.
QWebEngineScript at_document_start(const QString& name, const std::string& source,
                                   bool in_every_frame) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(to_qstring(source));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(in_every_frame);
    return script;
}

// qwebchannel.js and the bridge (see shell::bridge_script), in the main frame only.
QWebEngineScript bridge_injection(const std::string& window_label, bool grants_embedded_pages,
                                  const std::vector<std::string>& granted_origins) {
    static const std::string channel_and_bridge =
        resource_text(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + "\n" +
        resource_text(QStringLiteral(":/ordovan/bridge.js"));
    return at_document_start(
        QStringLiteral("ordovan-bridge"),
        bridge_script(channel_and_bridge, window_label, grants_embedded_pages, granted_origins),
        /*in_every_frame=*/false);
}

// The frame guard (see shell::frame_guard_script), in every frame.
QWebEngineScript frame_guard_injection(const std::string& backend_origin) {
    static const std::string guard = resource_text(QStringLiteral(":/ordovan/frame_guard.js"));
    return at_document_start(QStringLiteral("ordovan-frame-guard"),
                             frame_guard_script(guard, backend_origin), /*in_every_frame=*/true);
}

// The address's port, or its scheme's default one; 80 for a scheme without one.
int effective_port(const QUrl& url) {
    const int port = default_port(url.scheme().toStdString());
    return url.port(port != 0 ? port : 80);
}

}  // namespace

QString menu_text(std::string_view text) {
    return to_qstring(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

ShellPage::ShellPage(WindowHost& host, const WindowSpec& spec, PageBridge::InvokeHandler on_invoke,
                     QObject* parent)
    : QWebEnginePage(host.profile(), parent),
      host_(host),
      window_label_(spec.label),
      keeps_to_interface_(spec.keeps_to_interface),
      grant_(host.definition().channel_granted),
      channel_(new QWebChannel(this)),
      bridge_(new PageBridge(
          std::move(on_invoke), [this] { return granted_now() ? origin() : QString(); }, this)) {
    channel_->registerObject(QStringLiteral("ordovanBridge"), bridge_);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    scripts().insert(bridge_injection(
        window_label_, grant_.granted(embedded_scheme, embedded_pages_host, 0, window_label_),
        grant_.origins(window_label_)));
    scripts().insert(frame_guard_injection(host.backend_origin()));
    setWebChannel(channel_, QWebEngineScript::MainWorld);
    connect(
        this, &QWebEnginePage::newWindowRequested, this,
        [this](QWebEngineNewWindowRequest& request) { open_new_window(host_, *this, request); });
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (page_address(url).same_origin(host_.backend_address())) home_ = url;
    });
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus status, int exit_code) {
                bridge_->document_gone();
                bridge_checks_left_ = 3;
                host_.page_process_ended(*this, status, exit_code);
            });
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
        loading_ = true;
        // A new document: the frames of the last one are gone.
        if (std::exchange(frames_of_other_origins_, false)) emit framesOfOtherOriginsChanged();
    });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        loading_ = false;
        if (ok && bridge_checks_left_ > 0 && granted_now()) check_bridge();
        for (const QString& script : std::exchange(waiting_scripts_, {}))
            runJavaScript(script);
    });
}

void ShellPage::load_address(const QUrl& url, bool deferred) {
    loading_ = true;
    requested_url_ = url;
    if (home_.isEmpty()) home_ = url;
    deferred_ = deferred;
    if (!deferred) setUrl(url);
}

void ShellPage::load_if_deferred() {
    if (std::exchange(deferred_, false)) setUrl(requested_url_);
}

QUrl ShellPage::shown_url() const {
    // Until the first page commits, the web engine reports no address: the one asked for
    // stands for it, so that events sent meanwhile are kept for that page.
    const QUrl current = url();
    return current.isEmpty() ? requested_url_ : current;
}

void ShellPage::run_script(const QString& script) {
    if (loading_) {
        waiting_scripts_.push_back(script);
        load_if_deferred();
    } else {
        runJavaScript(script);
    }
}

void ShellPage::load_soon(const QUrl& url) {
    // A process started again right after an end may miss the page's scripts when the document
    // comes at once (Qt 6.4): the load waits a moment then.
    const std::chrono::milliseconds wait{bridge_checks_left_ > 0 ? 250 : 0};
    QTimer::singleShot(wait, this, [this, url] { load_address(url); });
}

void ShellPage::check_bridge() {
    runJavaScript(to_qstring(channel_probe), QWebEngineScript::MainWorld,
                  [page = QPointer<ShellPage>(this)](const QVariant& kind) {
                      if (page.isNull()) return;
                      if (kind.toString() == QStringLiteral("object")) {
                          page->bridge_checks_left_ = 0;
                      } else if (--page->bridge_checks_left_ > 0) {
                          report::reloaded_without_channel(page->window_label_);
                          page->triggerAction(QWebEnginePage::Reload);
                      }
                  });
}

bool ShellPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) {
    const bool accepted = accept_navigation(host_, *this, url, type, main_frame);
    if (accepted && !main_frame && !frames_of_other_origins_ &&
        frame_of_another_origin(page_address(url), host_.backend_address())) {
        frames_of_other_origins_ = true;
        emit framesOfOtherOriginsChanged();
    }
    return accepted;
}

bool ShellPage::granted_now() const {
    const QUrl current = shown_url();
    if (current != granted_url_) {
        granted_ = grant_.granted(current.scheme().toStdString(), current.host().toStdString(),
                                  effective_port(current), window_label_);
        granted_url_ = current;
    }
    return granted_;
}

QString origin_of(const QUrl& url) {
    return url.scheme() + QStringLiteral("://") + url.host() + QStringLiteral(":") +
           QString::number(effective_port(url));
}

QString ShellPage::origin() const {
    return origin_of(shown_url());
}

void ShellPage::reply(const QString& call_id, bool ok, const QString& payload,
                      const QString& caller_origin) {
    if (origin() != caller_origin || !granted_now()) return;
    emit bridge_->replied(call_id, ok, payload);
}

ShellWindow::ShellWindow(WindowHost& host, const WindowSpec& spec)
    : host_(host),
      label_(spec.label),
      view_(new QWebEngineView(this)),
      page_(new ShellPage(
          host, spec,
          [this](CallTarget target, const QString& call_id, const QString& name,
                 const QString& arguments) {
              host_.invoke(*this, target, call_id, name, arguments);
          },
          view_)) {
    setAttribute(Qt::WA_DeleteOnClose);
    view_->setPage(page_);
    new HandedFilesWatch(*page_, host.definition().file_handoff);
    if (host.starting_up()) {
        // A window of the start-up reports its first page loaded and its first show.
        untraced_ = {.load = true, .show = true};
        connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (!std::exchange(untraced_.load, false)) return;
            host_.start_up_step(start_up::first_page_loaded(label_, ok));
            host_.load_deferred_pages();
        });
    }
    // With the shell's own file-drop handling the window takes the drop and tells the page
    // which files came; without it the page's own drag and drop gets them.
    view_->setAcceptDrops(!spec.native_file_drop);
    setAcceptDrops(spec.native_file_drop);
    if (spec.menu_bar && !host.definition().menu.empty()) build_menu_bar(host.definition().menu);
    if (spec.watch_responsiveness) new ResponsivenessWatch(*this, host.definition().texts);
    setCentralWidget(view_);
    setWindowTitle(QString::fromStdString(spec.title));
    if (!spec.accessible_description.empty()) {
        setAccessibleDescription(to_qstring(spec.accessible_description));
    }
    if (spec.title_from_page) {
        connect(page_, &QWebEnginePage::titleChanged, this, &QWidget::setWindowTitle);
        // A page that its opener's script may close.
        connect(page_, &QWebEnginePage::windowCloseRequested, this, &ShellWindow::close_now);
    }
    Qt::WindowFlags flags = windowFlags();
    if (!spec.decorations) flags |= Qt::FramelessWindowHint;
    if (spec.skip_taskbar) flags |= Qt::Tool;
    setWindowFlags(flags);
    const QSize size(qRound(spec.inner_size.width), qRound(spec.inner_size.height));
    if (spec.resizable) {
        set_inner_size(size);
    } else {
        setFixedSize(size);
    }
    if (spec.min_inner_size) {
        setMinimumSize(qRound(spec.min_inner_size->width), qRound(spec.min_inner_size->height));
    }
    if (spec.position) {
        move(logical_point(*spec.position, screen_of(*this)));
    } else if (spec.centered) {
        center_on_screen();
    }
    // What a browser tab does for its page.
    attach_print_support(*this);
    attach_find_bar(*this);
    attach_full_screen(*this);
    attach_permissions(*page_, host.backend_origin());
    attach_context_menu(*this, attach_developer_tools(*this, host.definition().developer_tools));
    attach_page_keys(*this);
}

// The menu bar, when there is one, comes on top of the web view's size.
void ShellWindow::set_inner_size(QSize size) {
    const QWidget* menu = menuWidget();
    const int menu_height = menu != nullptr ? menu->sizeHint().height() : 0;
    resize(size.width(), size.height() + menu_height);
}

void ShellWindow::center_on_screen() {
    const QScreen* current = screen();
    if (current == nullptr) return;
    QRect frame = frameGeometry();
    frame.moveCenter(current->availableGeometry().center());
    move(frame.topLeft());
}

void ShellWindow::close_now() {
    closing_now_ = true;
    close();
}

ShellWindow::~ShellWindow() {
    host_.window_event(label_, WindowEvent::destroyed);
}

void ShellWindow::build_menu_bar(const MenuBar& menu) {
    auto* bar = new QMenuBar(this);
    // The platform's own edit actions of the page, with the platform's shortcuts.
    const auto add_edit_action = [this](QMenu& target, QWebEnginePage::WebAction web_action,
                                        QKeySequence::StandardKey shortcut) {
        QAction* action = page_->action(web_action);
        action->setShortcut(shortcut);
        target.addAction(action);
    };
    const std::function<void(QMenu&, const std::vector<MenuEntry>&)> fill =
        [&](QMenu& target, const std::vector<MenuEntry>& entries) {
            for (const MenuEntry& entry : entries) {
                switch (entry.kind) {
                    case MenuEntry::Kind::item: {
                        QAction* action = target.addAction(menu_text(entry.title));
                        action->setObjectName(QString::fromStdString(entry.id));
                        connect(action, &QAction::triggered, this,
                                [this, id = entry.id] { host_.menu_clicked(*this, id); });
                        break;
                    }
                    case MenuEntry::Kind::separator:
                        target.addSeparator();
                        break;
                    case MenuEntry::Kind::submenu:
                        fill(*target.addMenu(menu_text(entry.title)), entry.entries);
                        break;
                    case MenuEntry::Kind::cut:
                        add_edit_action(target, QWebEnginePage::Cut, QKeySequence::Cut);
                        break;
                    case MenuEntry::Kind::copy:
                        add_edit_action(target, QWebEnginePage::Copy, QKeySequence::Copy);
                        break;
                    case MenuEntry::Kind::paste:
                        add_edit_action(target, QWebEnginePage::Paste, QKeySequence::Paste);
                        break;
                    case MenuEntry::Kind::select_all:
                        add_edit_action(target, QWebEnginePage::SelectAll, QKeySequence::SelectAll);
                        break;
                }
            }
        };
    for (const MenuEntry& submenu : menu) {
        fill(*bar->addMenu(menu_text(submenu.title)), submenu.entries);
    }
    setMenuBar(bar);
}

void ShellWindow::notify(std::string_view event, const platform::Json& payload) {
    page_->bridge()->deliver(to_qstring(event), QString::fromStdString(payload.dump()));
}

void ShellWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        const bool active = isActiveWindow();
        notify(active ? focus_event : blur_event, about_window(label_));
        host_.window_event(label_, active ? WindowEvent::focused : WindowEvent::unfocused);
    } else if (event->type() == QEvent::ThemeChange) {
        notify(theme_changed_event,
               theme_changed(label_, palette().color(QPalette::Window).lightness()));
    }
    QMainWindow::changeEvent(event);
}

void ShellWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    notify(resized_event, resized(label_, physical_size(view_->size(), screen_of(*this))));
}

void ShellWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    notify(moved_event, moved(label_, physical_point(frameGeometry().topLeft(), screen_of(*this))));
}

void ShellWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    page_->load_if_deferred();
    if (std::exchange(untraced_.show, false)) {
        host_.start_up_step(start_up::first_shown(label_));
    }
    if (scale_factor_ != 0) return;
    scale_factor_ = devicePixelRatioF();
    connect(windowHandle(), &QWindow::screenChanged, this, [this] {
        const double ratio = devicePixelRatioF();
        if (ratio == scale_factor_) return;
        scale_factor_ = ratio;
        notify(scale_changed_event, scale_changed(label_, ratio));
    });
}

void ShellWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ShellWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    if (paths.empty()) return;
    event->acceptProposedAction();
    const double ratio = screen_of(*this).devicePixelRatio();
    const QPoint at = view_->mapFrom(this, event->position().toPoint());
    const PhysicalPosition dropped_at{static_cast<std::int32_t>(to_physical(at.x(), ratio)),
                                      static_cast<std::int32_t>(to_physical(at.y(), ratio))};
    notify(files_dropped_event, files_dropped(label_, std::move(paths), dropped_at));
}

void ShellWindow::closeEvent(QCloseEvent* event) {
    if (!closing_now_) notify(close_requested_event, about_window(label_));
    if (!closing_now_ && !host_.close_requested(*this)) {
        event->ignore();
        return;
    }
    event->accept();
    host_.forget_window(label_);
}

}  // namespace ordovan::shell::qt
