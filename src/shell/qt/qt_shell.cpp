/*
 * Runs the application from the first Qt object to the end of the process, and links windows,
 * pages, tray and system requests to the handlers of the app definition. Calls that may come from
 * other threads move to the UI thread before they touch windows or the profile. Two flags mark the
 * phases: while starting_up_ holds, hidden windows put off loading their pages; once ending_ is
 * set, window events and replies to pages are dropped. A quit arms a bounded end of the process
 * and leaves the event loop; the teardown follows, and run_qt_shell then finishes what was armed.
 */
#include "shell/qt/qt_shell.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/memory.h"
#include "shell/events.h"
#include "shell/page_scripts.h"
#include "shell/qt/app_identity.h"
#include "shell/qt/downloads.h"
#include "shell/qt/handed_files_watch.h"
#include "shell/qt/instance_server.h"
#include "shell/qt/page_navigation.h"
#include "shell/qt/process_end.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/qt_window.h"
#include "shell/qt/shell_window.h"
#include "shell/qt/termination_watch.h"
#include "shell/qt/ui_thread.h"
#include "shell/qt/web_engine_preparation.h"
#include "shell/refusals.h"
#include "shell/reports.h"
#include "shell/start_up_steps.h"

namespace ordovan::shell::qt {

namespace {

PageEndKind end_kind(QWebEnginePage::RenderProcessTerminationStatus status) {
    switch (status) {
        case QWebEnginePage::NormalTerminationStatus:
            return PageEndKind::normal;
        case QWebEnginePage::AbnormalTerminationStatus:
            return PageEndKind::abnormal;
        case QWebEnginePage::CrashedTerminationStatus:
            return PageEndKind::crashed;
        case QWebEnginePage::KilledTerminationStatus:
            return PageEndKind::killed;
    }
    return PageEndKind::normal;
}

// How long the web engine may take to write pages' data after a quit.
constexpr std::chrono::seconds engine_flush_bound{3};

}  // namespace

// The later members are built from definition_, not from the moved-from parameter. Members are
// initialised in the order the class declares them, so definition_ has to be declared ahead of
// these.
QtShell::QtShell(AppDefinition definition)
    : definition_(std::move(definition)),
      backend_address_(page_address(QUrl(QString::fromStdString(definition_.interface_url)))),
      backend_origin_(
          origin_of(QUrl(QString::fromStdString(definition_.interface_url))).toStdString()),
      profile_(definition_, backend_address_) {
    QObject::connect(profile_.engine(), &QWebEngineProfile::downloadRequested,
                     [this](QWebEngineDownloadRequest* request) {
                         // blob_writes_ sees each download first; what it takes goes no further,
                         // and the rest is saved as an ordinary download.
                         if (!blob_writes_.take(*request)) {
                             save_download(*request, definition_.download_texts, tray_);
                         }
                     });
    start_up_step(start_up::web_profile_ready);
}

QtShell::~QtShell() {
    // Pages go before their profile, and quietly: the process is going.
    ending_ = true;
    // With ending_ set, window_event returns before it reaches a handler or another page, and
    // forget_window schedules no memory trim.
    windows_.destroy_all();
}

void QtShell::load_deferred_pages() {
    for (ShellWindow* window : windows_.open()) {
        window->page()->load_if_deferred();
        // The native window too, while nothing else is going on: showing it later is quicker.
        (void)window->winId();
    }
}

void QtShell::start_up_step(std::string_view step) const {
    if (definition_.handlers.start_up_step) definition_.handlers.start_up_step(step);
}

std::shared_ptr<Window> QtShell::find_window(std::string_view label) {
    // The call hands back the lambda's result, so the caller waits for the UI thread and the
    // captured references stay valid meanwhile.
    return UiThread::call([&] { return windows_.wrapper_of(label); });
}

std::vector<std::shared_ptr<Window>> QtShell::windows() {
    return UiThread::call([&] { return windows_.wrappers(); });
}

std::expected<std::shared_ptr<Window>, std::string> QtShell::create_window(const WindowSpec& spec) {
    return UiThread::call([&]() -> std::expected<std::shared_ptr<Window>, std::string> {
        // The check and the creation run in one call on the UI thread, so two threads asking for
        // the same label cannot both find it free.
        if (windows_.find(spec.label) != nullptr) {
            return std::unexpected(refusal::window_exists(spec.label));
        }
        ShellWindow* window = make_window(spec);
        // Deferring needs both conditions: a hidden window made by the setup handler waits for
        // load_deferred_pages, while the same window made after start-up loads at once.
        window->page()->load_address(QUrl(QString::fromStdString(spec.url)),
                                     /*deferred=*/starting_up_ && !spec.visible);
        start_up_step(start_up::window_created(spec.label));
        show_new(*window, spec);
        return windows_.wrapper_of(window);
    });
}

ShellWindow* QtShell::make_window(const WindowSpec& spec) {
    auto* window = new ShellWindow(*this, spec);
    // The wrapper is registered before the callers load an address, so a handler called on behalf
    // of the new page can already find its window.
    windows_.add(window, std::make_shared<QtWindow>(window, blob_writes_));
    return window;
}

void QtShell::show_new(ShellWindow& window, const WindowSpec& spec) {
    // A hidden window is not activated either, even if its spec asks for focus.
    if (!spec.visible) return;
    window.show();
    if (spec.focused) {
        window.raise();
        window.activateWindow();
    }
}

void QtShell::open_page_window(QWebEngineNewWindowRequest& request) {
    WindowSpec spec;
    spec.label = new_window_label(windows_.labels());
    spec.url = request.requestedUrl().toString().toStdString();
    spec.title = definition_.name;
    spec.title_from_page = true;
    spec.keeps_to_interface = true;
    const QRect asked = request.requestedGeometry();
    // Both lengths must be positive: a request for 800 by 600 is taken as it is, while 800 by 0
    // falls back to new_window_size as a whole.
    if (asked.width() > 0 && asked.height() > 0) {
        spec.inner_size = {static_cast<double>(asked.width()), static_cast<double>(asked.height())};
    } else {
        spec.inner_size = new_window_size;
    }
    spec.centered = true;
    ShellWindow* window = make_window(spec);
    // A page of its own, not the one the engine made for the opener: neither page can reach
    // the other's script (no `window.opener`, no window found by name), as a link opened
    // with "noopener".
    window->page()->load_address(request.requestedUrl());
    report::new_window_opened(spec.label, request.requestedUrl().toString().toStdString());
    show_new(*window, spec);
}

bool QtShell::granted_load_allowed(const std::string& window_label, std::string_view url) {
    const auto& check = definition_.handlers.granted_load;
    // Without a handler the load is allowed; with one, its answer decides.
    return !check || check(*this, window_label, url);
}

std::expected<std::optional<Monitor>, std::string> QtShell::primary_monitor() {
    return UiThread::call([]() -> std::expected<std::optional<Monitor>, std::string> {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Having no screen is an empty result, not an error.
        if (screen == nullptr) return std::nullopt;
        return monitor_of(*screen);
    });
}

std::expected<std::vector<Monitor>, std::string> QtShell::available_monitors() {
    return UiThread::call([]() -> std::expected<std::vector<Monitor>, std::string> {
        std::vector<Monitor> monitors;
        for (const QScreen* screen : QGuiApplication::screens())
            monitors.push_back(monitor_of(*screen));
        return monitors;
    });
}

std::string QtShell::runtime_version() const {
    return qVersion();
}

void QtShell::clear_web_caches() {
    // Posted, not waited for: the caller goes on before the pages have run the script.
    UiThread::post([this] { forget_service_workers(); });
}

void QtShell::forget_backend_answers() {
    UiThread::post([this] {
        forget_service_workers();
        profile_.clear_http_cache();
    });
}

void QtShell::forget_service_workers() {
    static const QString forget_workers = to_qstring(forget_service_workers_script);
    for (ShellWindow* window : windows_.open()) {
        ShellPage* page = window->page();
        // Service workers belong to an origin, so the script has to run in a page that shows the
        // backend's. When no open window shows one, nothing is forgotten.
        if (page_address(page->url()).same_origin(backend_address_)) {
            // This script world has its own globals, so whatever the page's scripts have redefined
            // does not affect the run.
            page->runJavaScript(forget_workers, QWebEngineScript::ApplicationWorld);
        }
    }
}

void QtShell::end_process(int code, std::function<void()> last) {
    // From another thread the whole call is repeated on the UI thread, where windows may be
    // touched and where ending_ is tested and set without a race between two quits.
    if (!UiThread::here()) {
        UiThread::post([this, code, last = std::move(last)] { end_process(code, last); });
        return;
    }
    // The first quit wins: a later one changes neither the exit code nor the last action.
    if (ending_) return;
    ending_ = true;
    // What the user sees ends at once.
    for (ShellWindow* window : windows_.open())
        window->hide();
    tray_.remove();
    // Armed before the loop is left, so the bound covers the teardown too. If that takes one
    // second, the process ends right after it; if it hangs, the timer ends the process after
    // three.
    arm_process_end(code, std::move(last), engine_flush_bound);
    // This only asks the loop to return; the windows and the profile are taken down later, when
    // run_application leaves its inner block.
    QCoreApplication::exit(code);
}

bool QtShell::close_requested(ShellWindow& window) {
    // During a quit the answer is false and the handler is not asked. Without a handler, or for a
    // window that has no wrapper any more, it is true.
    if (ending_) return false;
    const auto& handler = definition_.handlers.close_requested;
    if (!handler) return true;
    const std::shared_ptr<Window> wrapper = windows_.wrapper_of(&window);
    return wrapper == nullptr || handler(*this, *wrapper);
}

void QtShell::window_event(const std::string& label, WindowEvent event) {
    if (ending_) return;
    if (event == WindowEvent::destroyed) {
        const platform::Json payload = about_window(label);
        for (ShellWindow* window : windows_.open()) {
            // The destroyed window is skipped by label, whether or not the list still holds it.
            if (window->label() != label) window->notify(destroyed_event, payload);
        }
    }
    if (definition_.handlers.window_event) definition_.handlers.window_event(*this, label, event);
}

void QtShell::forget_window(const std::string& label) {
    // Done during a quit as well, so that no lookup finds a window that is gone; only the memory
    // trim is left out then.
    windows_.forget(label);
    if (ending_) return;
    // The engine frees a closed page's memory over the next moments, and the allocator would
    // keep it; a second later the heap gives it back (after the splash, some 25 MiB). Off the
    // UI thread: a trim of a large heap takes a while.
    QTimer::singleShot(std::chrono::seconds(1), system_listeners_.get(), [] {
        QThreadPool::globalInstance()->start([] { platform::return_free_memory(); });
    });
}

void QtShell::invoke(ShellWindow& window, CallTarget target, const QString& call_id,
                     const QString& name, const QString& arguments_json) {
    // A reply may come long after the window has closed; QPointer turns null when the page is
    // deleted, which the delivery checks.
    QPointer<ShellPage> page = window.page();
    // Origin and grant are taken at the time of the call, since the page may have moved on before
    // the answer is ready.
    const QString caller = page->origin();
    const bool granted = page->granted_now();
    // Immediate commands answer on the UI thread, the others from wherever they finish: all
    // reach the page from the UI thread, and only while it still shows the caller's origin;
    // once a quit started, nothing more reaches the page.
    Reply reply([this, page, call_id, caller](bool ok, std::string payload) {
        auto deliver = [this, page, call_id, caller, ok, payload = std::move(payload)] {
            // Checked at delivery and not when the reply is given, because the page can go or a
            // quit can begin while the posted reply waits in the queue.
            if (page.isNull() || ending_) return;
            page->reply(call_id, ok, QString::fromStdString(payload), caller);
        };
        if (UiThread::here()) {
            deliver();
        } else {
            UiThread::post(std::move(deliver));
        }
    });
    // A call without the grant is passed on too, marked as such and with the page's address, which
    // stays empty for a granted one.
    receive_channel_message(
        *this, definition_.handlers,
        {.call = {.name = name.toStdString(),
                  .window_label = window.label(),
                  .target = target,
                  .page_origin = caller.toStdString(),
                  .page_document = HandedFilesWatch::document_of(*page)},
         .arguments_json = arguments_json.toStdString(),
         .granted = granted,
         .refused_page_address = granted ? std::string() : page->url().toString().toStdString()},
        std::move(reply));
}

void QtShell::menu_clicked(ShellWindow& window, const std::string& item_id) {
    // The page hears of the click first, and does so even when the window has no wrapper and the
    // handler is therefore not called.
    window.notify(menu_event, platform::Json(item_id));
    const std::shared_ptr<Window> wrapper = windows_.wrapper_of(&window);
    if (wrapper != nullptr && definition_.handlers.menu_click) {
        definition_.handlers.menu_click(*this, *wrapper, item_id);
    }
}

void QtShell::page_process_ended(ShellPage& page,
                                 QWebEnginePage::RenderProcessTerminationStatus status,
                                 int exit_code) {
    const auto& handler = definition_.handlers.page_process_ended;
    if (ending_ || !handler) return;
    // The address reported is the page's home, which need not be the one it showed when its
    // process ended.
    handler(*this, PageProcessEnd{page.window_label(), end_kind(status), exit_code,
                                  page.home().toString().toStdString()});
}

void QtShell::show_tray_icon() {
    const ShellHandlers& handlers = definition_.handlers;
    // The callbacks refer to the handlers inside definition_ and test them at each click, so
    // definition_ must outlive the tray icon; an unset handler makes the click do nothing.
    tray_.show(definition_.tray_icon, definition_.tray_menu,
               {.event =
                    [this, &handlers](TrayEvent event) {
                        if (handlers.tray_event) handlers.tray_event(*this, event);
                    },
                .menu_click =
                    [this, &handlers](std::string_view id) {
                        if (handlers.tray_menu_click) handlers.tray_menu_click(*this, id);
                    }});
}

void QtShell::listen_to_the_system() {
    const auto requested = [this] {
        if (!ending_ && definition_.handlers.termination_requested) {
            definition_.handlers.termination_requested(*this);
        }
    };
    // Failing to watch is reported but does not stop the start, and the same goes for the later
    // launches below.
    if (auto watched = watch_termination_requests(requested, definition_.texts.session_ending,
                                                  system_listeners_.get());
        !watched) {
        report::termination_requests_unwatched(watched.error());
    }
    // An empty server name means that later launches are not listened for.
    if (definition_.instance_server.empty()) return;
    const auto show_requested = [this] {
        if (!ending_ && definition_.handlers.another_launch) {
            definition_.handlers.another_launch(*this);
        }
    };
    if (!listen_for_later_launches(definition_.instance_server, show_requested,
                                   system_listeners_.get())) {
        report::later_launches_unheard(definition_.instance_server);
    }
}

std::expected<void, std::string> QtShell::start() {
    // Comes before the first window and the setup handler, so that listening does not have to wait
    // for either.
    listen_to_the_system();
    show_tray_icon();
    if (auto main_window = create_window(definition_.main_window); !main_window) {
        // Without its main window the shell does not start: setup is not run, and run_application
        // returns 1.
        return std::unexpected(main_window.error());
    }
    // A default-made value means success, so a definition without a setup handler starts normally.
    std::expected<void, std::string> done;
    if (definition_.handlers.setup) {
        done = definition_.handlers.setup(*this);
        start_up_step(start_up::setup_done);
    }
    // Cleared after setup, so that hidden windows made there are still deferred, and cleared even
    // when setup failed.
    starting_up_ = false;
    const bool any_shown = std::ranges::any_of(
        windows_.open(), [](ShellWindow* window) { return window->isVisible(); });
    // With a window on screen the deferred pages keep waiting for a later load_deferred_pages;
    // with none, there is nothing visible to hold them back for.
    if (!any_shown) load_deferred_pages();
    return done;
}

namespace {

int run_application(int argc, char** argv, AppDefinition definition) {
    // Stands before the QApplication because Qt takes some settings, such as shared OpenGL
    // contexts, only until the application object exists.
    prepare_web_engine();
    QApplication app(argc, argv);
    if (definition.handlers.start_up_step) {
        definition.handlers.start_up_step(start_up::qt_application_ready);
    }
    apply_app_identity(definition);
    // Closing the last window must not leave the event loop: the tray icon and the listeners go on
    // without one, and end_process ends the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    int code = 0;
    {
        // Declared ahead of the shell, whose start already creates windows through UiThread. On
        // the early return below the shell is therefore destroyed first and the loop after it.
        std::optional<UiThread::Loop> loop(std::in_place);
        QtShell shell(std::move(definition));
        if (auto started = shell.start(); !started) {
            report::start_failed(started.error());
            return 1;
        }
        code = QApplication::exec();
        // From here on, nothing waits for the UI thread: the shell is taken down.
        loop.reset();
    }
    // The shell's windows and profile are gone; the application's end stops the web engine,
    // which writes what is pending first.
    return code;
}

}  // namespace

int run_qt_shell(int argc, char** argv, AppDefinition definition) {
    const int code = run_application(argc, argv, std::move(definition));
    // The QApplication has been destroyed by now. After a quit this call does not return; when
    // nothing was armed, as when the main window could not be made, the code goes back to the
    // caller.
    end_process_as_armed();
    return code;
}

}  // namespace ordovan::shell::qt
