#include "shell/qt/qt_shell.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

#include <cstdio>
#include <cstdlib>

#include "platform/diagnostics.h"
#include "shell/events.h"
#include "shell/qt/app_identity.h"
#include "shell/qt/embedded_scheme.h"
#include "shell/qt/page_api.h"
#include "shell/qt/qt_window.h"
#include "shell/qt/shell_window.h"
#include "shell/qt/ui_thread.h"

namespace ordovan::shell::qt {

namespace {

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void register_embedded_scheme() {
    QWebEngineUrlScheme scheme(QByteArray(embedded_scheme.data(),
                                          static_cast<qsizetype>(embedded_scheme.size())));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QtShell::QtShell(AppDefinition definition)
    : definition_(std::move(definition)), profile_(QWebEngineProfile::defaultProfile()) {
    const QByteArray scheme(embedded_scheme.data(), static_cast<qsizetype>(embedded_scheme.size()));
    if (const auto* installed = profile_->urlSchemeHandler(scheme)) {
        profile_->removeUrlSchemeHandler(const_cast<QWebEngineUrlSchemeHandler*>(installed));
    }
    profile_->installUrlSchemeHandler(
        scheme, new EmbeddedSchemeHandler(definition_.fallback_page,
                                          definition_.prepare_embedded_page, profile_));
}

QtShell::~QtShell() = default;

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

std::expected<std::shared_ptr<Window>, std::string> QtShell::create_window(
    const WindowSpec& spec) {
    return on_ui_thread([&]() -> std::expected<std::shared_ptr<Window>, std::string> {
        if (find_window(spec.label)) {
            return std::unexpected("a window with the label `" + spec.label + "` already exists");
        }
        auto* window = new ShellWindow(*this, spec);
        auto wrapper = std::make_shared<QtWindow>(window);
        windows_.emplace_back(window, wrapper);
        window->page()->load_address(QUrl(QString::fromStdString(spec.url)));
        if (spec.visible) {
            window->show();
            if (spec.focused) {
                window->raise();
                window->activateWindow();
            }
        }
        return wrapper;
    });
}

void QtShell::run_on_ui_thread(std::function<void()> work) {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

void QtShell::end_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

bool QtShell::close_requested(ShellWindow& window) {
    const auto& handler = definition_.handlers.close_requested;
    if (!handler) return true;
    const std::shared_ptr<Window> wrapper = wrap(&window);
    return wrapper == nullptr || handler(*this, *wrapper);
}

void QtShell::window_event(const std::string& label, WindowEvent event) {
    if (event == WindowEvent::destroyed) {
        platform::Json payload = platform::Json::object();
        payload["label"] = label;
        for (const auto& [window, wrapper] : windows_) {
            if (!window.isNull() && window->label() != label) window->notify(destroyed_event, payload);
        }
    }
    if (definition_.handlers.window_event) definition_.handlers.window_event(*this, label, event);
}

void QtShell::forget_window(const std::string& label) {
    std::erase_if(windows_, [&](const auto& entry) {
        return entry.first.isNull() || entry.first->label() == label;
    });
}

void QtShell::invoke(ShellWindow& window, PageBridge::Target target, const QString& call_id,
                     const QString& name, const QString& arguments_json) {
    QPointer<ShellPage> page = window.page();
    // Immediate commands answer on the UI thread, tasks from a worker: both reach the page
    // from the UI thread, and only while it still shows the caller's origin.
    Reply reply([page, call_id, caller = page->origin()](bool ok, std::string payload) {
        auto deliver = [page, call_id, caller, ok, payload = std::move(payload)] {
            if (!page.isNull()) page->reply(call_id, ok, QString::fromStdString(payload), caller);
        };
        if (QThread::currentThread() == qApp->thread()) {
            deliver();
        } else {
            QMetaObject::invokeMethod(qApp, std::move(deliver), Qt::QueuedConnection);
        }
    });
    // The channel is only opened to granted pages; a message that arrives anyway is refused.
    if (!window.page()->granted_now()) {
        platform::print_err("[Security] Appel refuse : {} depuis {} ({})", name.toStdString(),
                            window.page()->url().toString().toStdString(), window.label());
        reply.reject("command channel not available to this page");
        return;
    }
    const std::string text = arguments_json.toStdString();
    auto arguments = platform::parse_json_strict(text);
    if (!arguments) {
        reply.reject("invalid arguments: " + arguments.error());
        return;
    }
    if (target == PageBridge::Target::page_api) {
        call_page_api(*this, window, name.toStdString(), *arguments, reply);
        return;
    }
    if (!definition_.handlers.command) {
        reply.reject("command " + name.toStdString() + " not found");
        return;
    }
    definition_.handlers.command(*this, CommandCall{name.toStdString(), std::move(*arguments),
                                                    window.label()},
                                 std::move(reply));
}

void QtShell::menu_clicked(ShellWindow& window, const std::string& item_id) {
    window.notify(menu_event, platform::Json(item_id));
    const std::shared_ptr<Window> wrapper = wrap(&window);
    if (wrapper != nullptr && definition_.handlers.menu_click) {
        definition_.handlers.menu_click(*this, *wrapper, item_id);
    }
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
            if (definition_.handlers.tray_menu_click) definition_.handlers.tray_menu_click(*this, id);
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

std::expected<void, std::string> QtShell::start() {
    build_tray_icon();
    if (auto main_window = create_window(definition_.main_window); !main_window) {
        return std::unexpected(main_window.error());
    }
    if (definition_.handlers.setup) return definition_.handlers.setup(*this);
    return {};
}

int run_qt_shell(int argc, char** argv, AppDefinition definition) {
    // WebEngine describes its GL set-up at every start; the shell's output is its own lines.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    register_embedded_scheme();
    QApplication app(argc, argv);
    apply_app_identity(definition);
    QApplication::setQuitOnLastWindowClosed(false);
    QtShell shell(std::move(definition));
    if (auto started = shell.start(); !started) {
        platform::print_err("[ERREUR] Demarrage impossible : {}", started.error());
        return 1;
    }
    return QApplication::exec();
}

}  // namespace ordovan::shell::qt
