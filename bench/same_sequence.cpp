// The floor of the start-up benchmarks: the shell's start-up sequence and nothing else. The demo
// backend starts at once; a hidden frameless 1400 x 900 main window holds the placeholder page
// and the 500 x 400 splash shows the splash page, both served from the embedded pages; once
// /api/ready says ready (asked as often as the shell asks) the main window is shown, 200 ms
// later it goes to the interface with location.replace, and 800 ms after that the splash
// closes. The web engine runs as the shell runs it: one persistent profile, "localhost" mapped
// to 127.0.0.1, and without graphics hardware composition in software with no GL loaded.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <thread>

#include <httplib.h>

#include "config/backend_endpoint.h"
#include "platform/graphics.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/process.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char scheme[] = "ordovan";

// The embedded pages at ordovan://app/NAME.
class EmbeddedPages : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        QFile page(QStringLiteral(":/public") + job->requestUrl().path());
        if (!page.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(page.readAll());
        job->reply(QByteArrayLiteral("text/html"), body);
    }
};

QUrl embedded_page(const char* name) {
    return QUrl(QStringLiteral("%1://app/%2").arg(QLatin1String(scheme), QLatin1String(name)));
}

bool composes_in_software() {
    return !std::getenv("QT_QUICK_BACKEND") && !std::getenv("QSG_RHI_BACKEND") &&
           !ordovan::platform::graphics_hardware_available();
}

void choose_engine_environment(bool software) {
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "\"--host-resolver-rules=MAP localhost 127.0.0.1\"", 0);
    if (software) ::setenv("QT_XCB_GL_INTEGRATION", "none", 0);
}

void register_scheme() {
    QWebEngineUrlScheme embedded(scheme);
    embedded.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    embedded.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                      QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(embedded);
}

// A profile that keeps pages' storage and cookies in a folder of its own, with the HTTP cache in
// memory.
QWebEngineProfile* persistent_profile(QObject* parent) {
    const std::filesystem::path folder =
        ordovan::platform::local_app_data_dir().value_or(std::filesystem::temp_directory_path()) /
        "same-sequence-floor" / "webview";
    std::filesystem::create_directories(folder);
    auto* profile = new QWebEngineProfile(QStringLiteral("floor"), parent);
    const QString path = QString::fromStdString(folder.string());
    profile->setPersistentStoragePath(path);
    profile->setCachePath(path);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->installUrlSchemeHandler(scheme, new EmbeddedPages(profile));
    return profile;
}

QWebEngineView* frameless_view(QWebEngineProfile* profile, QSize size) {
    auto* view = new QWebEngineView(profile);
    view->setWindowFlags(Qt::FramelessWindowHint);
    view->setFixedSize(size);
    view->move(view->screen()->availableGeometry().center() -
               QPoint(size.width(), size.height()) / 2);
    return view;
}

enum class Poll { ready, refused, not_ready };

Poll poll_ready(std::chrono::milliseconds connect_timeout) {
    httplib::Client client(std::string(ordovan::config::backend_host),
                           ordovan::config::backend_port);
    client.set_connection_timeout(connect_timeout);
    client.set_read_timeout(800ms);
    const auto reply = client.Get("/api/ready");
    if (!reply)
        return reply.error() == httplib::Error::Connection ? Poll::refused : Poll::not_ready;
    const auto body = ordovan::platform::parse_json_strict(reply->body);
    if (reply->status != 200 || !body || !body->is_object()) return Poll::not_ready;
    const auto ready = body->find("ready");
    return ready != body->end() && ready->is_boolean() && ready->get<bool>() ? Poll::ready
                                                                             : Poll::not_ready;
}

// As the shell asks: every 500 ms, and every 10 ms meanwhile while nobody listens yet.
bool wait_until_ready(const std::stop_token& stop) {
    for (int attempt = 1; attempt <= 40 && !stop.stop_requested(); ++attempt) {
        const auto pause_end = Clock::now() + 500ms;
        Poll poll = poll_ready(500ms);
        while (poll == Poll::refused && Clock::now() < pause_end && !stop.stop_requested()) {
            std::this_thread::sleep_for(10ms);
            poll = poll_ready(10ms);
        }
        if (poll == Poll::ready) return true;
        while (Clock::now() < pause_end && !stop.stop_requested())
            std::this_thread::sleep_for(10ms);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    auto backend = ordovan::platform::Process::start(
        {.program = DEMO_BACKEND, .output = ordovan::platform::OutputMode::discard});
    if (!backend) {
        std::fprintf(stderr, "%s: %s\n", DEMO_BACKEND, backend.error().c_str());
        return 1;
    }
    const bool software = composes_in_software();
    choose_engine_environment(software);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    register_scheme();
    if (software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QWebEngineProfile* profile = persistent_profile(&app);

    const std::unique_ptr<QWebEngineView> main_window(frameless_view(profile, {1400, 900}));
    const std::unique_ptr<QWebEngineView> splash(frameless_view(profile, {500, 400}));
    // The splash's page first, the hidden window's placeholder once it is there.
    splash->setUrl(embedded_page("splash_ordovan.html"));
    QObject::connect(
        splash.get(), &QWebEngineView::loadFinished, main_window.get(),
        [&main_window] { main_window->setUrl(embedded_page("index.html")); },
        Qt::SingleShotConnection);
    splash->show();
    splash->raise();
    splash->activateWindow();

    // Once ready: the main window shown, the interface 200 ms later, the splash closed 800 ms
    // after that.
    const auto present = [&] {
        main_window->show();
        QTimer::singleShot(200ms, main_window.get(), [&] {
            main_window->page()->runJavaScript(
                QStringLiteral("window.location.replace('http://localhost:8001/')"));
            QTimer::singleShot(800ms, splash.get(), [&] {
                splash->close();
                main_window->activateWindow();
            });
        });
    };
    const std::jthread poller([&](const std::stop_token& stop) {
        if (wait_until_ready(stop)) QMetaObject::invokeMethod(qApp, present, Qt::QueuedConnection);
    });
    return QApplication::exec();
}
