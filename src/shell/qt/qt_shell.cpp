#include "shell/qt/qt_shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLoggingCategory>
#include <QMenu>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlScheme>

#include <algorithm>
#include <chrono>

#include "platform/memory.h"
#include "platform/paths.h"
#include "shell/engine_environment.h"
#include "shell/events.h"
#include "shell/page_scripts.h"
#include "shell/qt/app_identity.h"
#include "shell/qt/backend_request_gate.h"
#include "shell/qt/downloads.h"
#include "shell/qt/embedded_scheme.h"
#include "shell/qt/handed_files_watch.h"
#include "shell/qt/hidden_from_assistive_technologies.h"
#include "shell/qt/instance_server.h"
#include "shell/qt/page_navigation.h"
#include "shell/qt/process_end.h"
#include "shell/qt/qt_messages.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/qt_window.h"
#include "shell/qt/shell_window.h"
#include "shell/qt/spelling.h"
#include "shell/qt/termination_watch.h"
#include "shell/qt/ui_thread.h"
#include "shell/refusals.h"
#include "shell/reports.h"
#include "shell/start_up_steps.h"
#include "shell/web_profile_data.h"

namespace ordovan::shell::qt {

namespace {

const char* status_text(QWebEnginePage::RenderProcessTerminationStatus status) {
    switch (status) {
        case QWebEnginePage::NormalTerminationStatus:
            return "normal";
        case QWebEnginePage::AbnormalTerminationStatus:
            return "abnormal";
        case QWebEnginePage::CrashedTerminationStatus:
            return "crashed";
        case QWebEnginePage::KilledTerminationStatus:
            return "killed";
    }
    return "normal";
}

// How long the web engine may take to write pages' data after a quit.
constexpr std::chrono::seconds engine_flush_bound{3};

// Qt's own folder for a named profile (<data>/<organisation>/<application>/QtWebEngine/<name>),
// emptied of the preferences file the engine writes there, and removed with its parents as far
// as they are empty: a profile with a folder of its own never uses it.
void remove_default_profile_folder(const QString& default_path, const QString& own_path) {
    const QDir default_folder(default_path);
    if (!default_folder.exists() ||
        default_folder.absolutePath() == QDir(own_path).absolutePath()) {
        return;
    }
    QFile::remove(default_folder.filePath(QStringLiteral("user_prefs.json")));
    QDir parent = default_folder;
    for (int level = 0; level < 4 && parent.rmdir(parent.absolutePath()); ++level)
        parent.cdUp();
}

// One profile for every window. With a folder it keeps pages' storage, IndexedDB and cookies
// there between runs; without one it keeps nothing.
//
// Its HTTP cache holds nothing: a cache in memory of a single byte, from which every answer is
// evicted once it has arrived. Whatever answered on the backend's port could otherwise leave
// bytes there that a later load of a granted page would take without asking the backend. The
// engine's way to empty a cache (also what it does when told to keep none) rebuilds its network
// context when done: the engine runs its network service inside the program, and documents
// already shown, or loading, keep the old context's loaders, so every fetch of those pages
// fails until they load again. The backend is local, so the pages' files come back at loopback
// speed.
std::unique_ptr<QWebEngineProfile> web_profile(const std::filesystem::path& folder,
                                               QString& default_path) {
    std::unique_ptr<QWebEngineProfile> profile;
    if (folder.empty()) {
        profile = std::make_unique<QWebEngineProfile>();
    } else {
        remove_kept_network_data(folder);
        profile = std::make_unique<QWebEngineProfile>(QStringLiteral("ordovan"));
        const QString path = QString::fromStdString(platform::path_to_utf8(folder));
        default_path = profile->persistentStoragePath();
        profile->setPersistentStoragePath(path);
        remove_default_profile_folder(default_path, path);
        profile->setCachePath(path);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setHttpCacheMaximumSize(1);
    return profile;
}

void register_embedded_scheme() {
    QWebEngineUrlScheme scheme(
        QByteArray(embedded_scheme.data(), static_cast<qsizetype>(embedded_scheme.size())));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Readable across origins and whatever a page's content security policy allows, so that
    // the backend's page can fetch the bytes handed to it; the handler gives them to that page
    // alone.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Without graphics hardware, GL is carried out by the processor, and composing the pages through
// it only adds work: the engine then composes in software, which shows the same pages sooner and
// keeps less memory. Chromium offers no WebGL on such a renderer either way. A choice made in
// the environment stands.
void choose_rendering() {
    if (composes_in_software()) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace

QtShell::QtShell(AppDefinition definition)
    : definition_(std::move(definition)),
      backend_address_(page_address(QUrl(QString::fromStdString(definition_.interface_url)))),
      backend_origin_(
          origin_of(QUrl(QString::fromStdString(definition_.interface_url))).toStdString()),
      profile_(web_profile(definition_.web_data_folder, default_profile_path_)) {
    const QByteArray scheme(embedded_scheme.data(), static_cast<qsizetype>(embedded_scheme.size()));
    profile_->installUrlSchemeHandler(
        scheme,
        new EmbeddedSchemeHandler(definition_.fallback_page, definition_.prepare_embedded_page,
                                  definition_.file_handoff, profile_.get()));
    if (definition_.handlers.backend_answers) {
        profile_->setUrlRequestInterceptor(new BackendRequestGate(
            backend_address_, definition_.handlers.backend_answers, profile_.get()));
    }
    QObject::connect(profile_.get(), &QWebEngineProfile::downloadRequested,
                     [this](QWebEngineDownloadRequest* request) {
                         if (!blob_writes_.take(*request)) save_download(*this, *request);
                     });
    enable_spelling(*profile_, definition_.spelling_language);
    start_up_step(start_up::web_profile_ready);
}

void QtShell::load_deferred_pages() {
    for (const auto& [window, wrapper] : windows_) {
        if (window.isNull()) continue;
        window->page()->load_if_deferred();
        // The native window too, while nothing else is going on: showing it later is quicker.
        (void)window->winId();
    }
}

void QtShell::start_up_step(std::string_view step) const {
    if (definition_.handlers.start_up_step) definition_.handlers.start_up_step(step);
}

QtShell::~QtShell() {
    // Pages go before their profile, and quietly: the process is going.
    ending_ = true;
    for (auto& [window, wrapper] : windows_)
        delete window.data();
    windows_.clear();
    const QString own_path = profile_->persistentStoragePath();
    profile_.reset();
    // The engine may have written its preferences there again after the profile was made.
    if (!default_profile_path_.isEmpty()) {
        remove_default_profile_folder(default_profile_path_, own_path);
    }
}

std::shared_ptr<Window> QtShell::find_window(std::string_view label) {
    return on_ui_thread([&]() -> std::shared_ptr<Window> {
        for (const auto& [window, wrapper] : windows_) {
            if (!window.isNull() && window->label() == label) return wrapper;
        }
        return nullptr;
    });
}

ShellWindow* QtShell::find_shell_window(std::string_view label) const {
    for (const auto& [window, wrapper] : windows_) {
        if (!window.isNull() && window->label() == label) return window.data();
    }
    return nullptr;
}

std::vector<std::shared_ptr<Window>> QtShell::windows() {
    return on_ui_thread([&] {
        std::vector<std::shared_ptr<Window>> open;
        for (const auto& [window, wrapper] : windows_) {
            if (!window.isNull()) open.push_back(wrapper);
        }
        return open;
    });
}

std::expected<std::shared_ptr<Window>, std::string> QtShell::create_window(const WindowSpec& spec) {
    return on_ui_thread([&]() -> std::expected<std::shared_ptr<Window>, std::string> {
        if (find_window(spec.label)) {
            return std::unexpected(refusal::window_exists(spec.label));
        }
        ShellWindow* window = make_window(spec);
        window->page()->load_address(QUrl(QString::fromStdString(spec.url)),
                                     /*deferred=*/starting_up_ && !spec.visible);
        start_up_step(start_up::window_created(spec.label));
        show_new(*window, spec);
        return wrap(window);
    });
}

ShellWindow* QtShell::make_window(const WindowSpec& spec) {
    auto* window = new ShellWindow(*this, spec);
    windows_.emplace_back(window, std::make_shared<QtWindow>(window));
    return window;
}

void QtShell::show_new(ShellWindow& window, const WindowSpec& spec) {
    if (!spec.visible) return;
    window.show();
    if (spec.focused) {
        window.raise();
        window.activateWindow();
    }
}

void QtShell::open_page_window(QWebEngineNewWindowRequest& request) {
    std::vector<std::string> taken;
    for (const auto& [window, wrapper] : windows_) {
        if (!window.isNull()) taken.push_back(window->label());
    }
    WindowSpec spec;
    spec.label = new_window_label(taken);
    spec.url = request.requestedUrl().toString().toStdString();
    spec.title = definition_.name;
    spec.title_from_page = true;
    spec.keeps_to_interface = true;
    const QRect asked = request.requestedGeometry();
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
    return !check || check(*this, window_label, url);
}

std::string QtShell::runtime_version() const {
    return qVersion();
}

void QtShell::run_on_ui_thread(std::function<void()> work) {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

void QtShell::clear_web_caches() {
    run_on_ui_thread([this] { forget_service_workers(); });
}

void QtShell::forget_backend_answers() {
    run_on_ui_thread([this] {
        forget_service_workers();
        // The HTTP cache and the memory cache of every page's process; the engine rebuilds its
        // network once done.
        profile_->clearHttpCache();
    });
}

void QtShell::forget_service_workers() {
    static const QString forget_workers = to_qstring(forget_service_workers_script);
    for (const auto& [window, wrapper] : windows_) {
        if (window.isNull()) continue;
        ShellPage* page = window->page();
        if (page_address(page->url()).same_origin(backend_address_)) {
            page->runJavaScript(forget_workers, QWebEngineScript::ApplicationWorld);
        }
    }
}

void QtShell::end_process(int code, std::function<void()> last) {
    if (QThread::currentThread() != qApp->thread()) {
        run_on_ui_thread([this, code, last = std::move(last)] { end_process(code, last); });
        return;
    }
    if (ending_) return;
    ending_ = true;
    // What the user sees ends at once; the icon goes with its object (Windows would otherwise
    // leave it until the mouse passes over it).
    for (const auto& [window, wrapper] : windows_) {
        if (!window.isNull()) window->hide();
    }
    tray_.reset();
    arm_process_end(code, std::move(last), engine_flush_bound);
    QCoreApplication::exit(code);
}

bool QtShell::close_requested(ShellWindow& window) {
    if (ending_) return false;
    const auto& handler = definition_.handlers.close_requested;
    if (!handler) return true;
    const std::shared_ptr<Window> wrapper = wrap(&window);
    return wrapper == nullptr || handler(*this, *wrapper);
}

void QtShell::window_event(const std::string& label, WindowEvent event) {
    if (ending_) return;
    if (event == WindowEvent::destroyed) {
        platform::Json payload = platform::Json::object();
        payload["label"] = label;
        for (const auto& [window, wrapper] : windows_) {
            if (!window.isNull() && window->label() != label)
                window->notify(destroyed_event, payload);
        }
    }
    if (definition_.handlers.window_event) definition_.handlers.window_event(*this, label, event);
}

void QtShell::forget_window(const std::string& label) {
    std::erase_if(windows_, [&](const auto& entry) {
        return entry.first.isNull() || entry.first->label() == label;
    });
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
    QPointer<ShellPage> page = window.page();
    // Immediate commands answer on the UI thread, the others from wherever they finish: all
    // reach the page from the UI thread, and only while it still shows the caller's origin;
    // once a quit started, nothing more reaches the page.
    Reply reply([this, page, call_id, caller = page->origin()](bool ok, std::string payload) {
        auto deliver = [this, page, call_id, caller, ok, payload = std::move(payload)] {
            if (page.isNull() || ending_) return;
            page->reply(call_id, ok, QString::fromStdString(payload), caller);
        };
        if (QThread::currentThread() == qApp->thread()) {
            deliver();
        } else {
            QMetaObject::invokeMethod(qApp, std::move(deliver), Qt::QueuedConnection);
        }
    });
    receive_channel_message(*this, definition_.handlers,
                            {.name = name.toStdString(),
                             .arguments_json = arguments_json.toStdString(),
                             .window_label = window.label(),
                             .target = target,
                             .granted = page->granted_now(),
                             .page_address = page->url().toString().toStdString(),
                             .page_origin = page->origin().toStdString(),
                             .page_document = HandedFilesWatch::document_of(*page)},
                            std::move(reply));
}

void QtShell::menu_clicked(ShellWindow& window, const std::string& item_id) {
    window.notify(menu_event, platform::Json(item_id));
    const std::shared_ptr<Window> wrapper = wrap(&window);
    if (wrapper != nullptr && definition_.handlers.menu_click) {
        definition_.handlers.menu_click(*this, *wrapper, item_id);
    }
}

void QtShell::page_process_ended(ShellPage& page,
                                 QWebEnginePage::RenderProcessTerminationStatus status,
                                 int exit_code) {
    const auto& handler = definition_.handlers.page_process_ended;
    if (ending_ || !handler) return;
    handler(*this, PageProcessEnd{page.window_label(), status_text(status), exit_code,
                                  page.home().toString().toStdString()});
}

std::shared_ptr<Window> QtShell::wrap(ShellWindow* window) {
    for (const auto& [candidate, wrapper] : windows_) {
        if (candidate == window) return wrapper;
    }
    return nullptr;
}

void QtShell::build_tray_icon() {
    tray_ = std::make_unique<QSystemTrayIcon>(
        QIcon(QStringLiteral(":/ordovan/") + to_qstring(definition_.tray_icon)));
    auto* menu = new QMenu();
    for (const TrayMenuItem& item : definition_.tray_menu) {
        if (item.id.empty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(to_qstring(item.label));
        action->setObjectName(to_qstring(item.id));
        QObject::connect(action, &QAction::triggered, [this, id = item.id] {
            if (definition_.handlers.tray_menu_click)
                definition_.handlers.tray_menu_click(*this, id);
        });
    }
    tray_->setContextMenu(menu);
    QObject::connect(tray_.get(), &QSystemTrayIcon::destroyed, menu, &QObject::deleteLater);
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (!definition_.handlers.tray_event) return;
                         if (reason == QSystemTrayIcon::Trigger) {
                             definition_.handlers.tray_event(*this, TrayEvent::click);
                         } else if (reason == QSystemTrayIcon::DoubleClick) {
                             definition_.handlers.tray_event(*this, TrayEvent::double_click);
                         }
                     });
    tray_->show();
}

void QtShell::listen_to_the_system() {
    const auto requested = [this] {
        if (!ending_ && definition_.handlers.termination_requested) {
            definition_.handlers.termination_requested(*this);
        }
    };
    if (auto watched = watch_termination_requests(requested, definition_.texts.session_ending,
                                                  system_listeners_.get());
        !watched) {
        report::termination_requests_unwatched(watched.error());
    }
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
    listen_to_the_system();
    build_tray_icon();
    if (auto main_window = create_window(definition_.main_window); !main_window) {
        return std::unexpected(main_window.error());
    }
    std::expected<void, std::string> done;
    if (definition_.handlers.setup) {
        done = definition_.handlers.setup(*this);
        start_up_step(start_up::setup_done);
    }
    starting_up_ = false;
    const bool any_shown = std::ranges::any_of(windows_, [](const auto& entry) {
        return !entry.first.isNull() && entry.first->isVisible();
    });
    if (!any_shown) load_deferred_pages();
    return done;
}

void prepare_web_engine() {
    // WebEngine describes its GL set-up at every start; the shell's output is its own lines.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    copy_qt_messages_to_log();
    hide_drawing_windows_from_assistive_technologies();
    register_embedded_scheme();
    choose_rendering();
}

namespace {

int run_application(int argc, char** argv, AppDefinition definition) {
    prepare_web_engine();
    QApplication app(argc, argv);
    if (definition.handlers.start_up_step) {
        definition.handlers.start_up_step(start_up::qt_application_ready);
    }
    apply_app_identity(definition);
    QApplication::setQuitOnLastWindowClosed(false);
    int code = 0;
    {
        QtShell shell(std::move(definition));
        if (auto started = shell.start(); !started) {
            report::start_failed(started.error());
            return 1;
        }
        code = QApplication::exec();
    }
    // The shell's windows and profile are gone; the application's end stops the web engine,
    // which writes what is pending first.
    return code;
}

}  // namespace

int run_qt_shell(int argc, char** argv, AppDefinition definition) {
    const int code = run_application(argc, argv, std::move(definition));
    end_process_as_armed();
    return code;
}

}  // namespace ordovan::shell::qt
