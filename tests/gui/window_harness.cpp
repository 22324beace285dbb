/*
 * Runs real shell windows inside a test. Pages come from an HTTP server on its own thread, while
 * the windows live on the test's thread, so waiting for a page means turning the Qt event loop
 * there: wait_until does that, and the page, script and window helpers build on it. Windows are
 * found by label at each call, and scripts report back through the page itself. ShellUnderTest
 * starts the application and its shell, and takes them down in a fixed order.
 */
#include "gui/window_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>

#include <httplib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "main/backend_launcher.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "shell/qt/shell_window.h"

namespace ordovan::testing {

TestPageServer::TestPageServer() : server_(std::make_unique<httplib::Server>()) {
    // Binding happens before the thread starts, so a taken port is thrown to the test instead of
    // being lost on the server's thread.
    if (!server_->bind_to_port("127.0.0.1", 8001)) {
        throw std::runtime_error("port 8001 of 127.0.0.1 is taken");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

TestPageServer::~TestPageServer() {
    // The thread sits in listen_after_bind until stop() ends it; joining first would wait forever.
    server_->stop();
    thread_.join();
}

void TestPageServer::page(const std::string& path, const std::string& html) {
    server_->Get(path, [html](const httplib::Request&, httplib::Response& response) {
        response.set_content(html, "text/html; charset=utf-8");
    });
}

void TestPageServer::bytes(const std::string& path, std::string content) {
    // The handler holds a shared pointer, so copying the handler does not copy the content. The
    // size is passed along with the data, so zero bytes inside the content are served too.
    auto shared = std::make_shared<const std::string>(std::move(content));
    server_->Get(path, [shared](const httplib::Request&, httplib::Response& response) {
        response.set_content(shared->data(), shared->size(), "application/octet-stream");
    });
}

void TestPageServer::sink(const std::string& path) {
    server_->Post(
        path, [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
}

void TestPageServer::reply(const std::string& path, std::string content,
                           const std::string& content_type,
                           std::vector<std::pair<std::string, std::string>> headers) {
    // The handler runs on the server's side while the test reads the counts, hence the lock. The
    // count goes up when the response is prepared, so it can be seen before the page has received
    // anything. It is filed under the path as registered here.
    server_->Get(path,
                 [content = std::move(content), content_type, headers = std::move(headers), path,
                  replies = replies_](const httplib::Request&, httplib::Response& response) {
                     for (const auto& [name, value] : headers)
                         response.set_header(name, value);
                     response.set_content(content, content_type);
                     std::scoped_lock lock(replies->lock);
                     ++replies->counts[path];
                 });
}

int TestPageServer::times_replied(const std::string& path) const {
    std::scoped_lock lock(replies_->lock);
    // Uses find so that asking about a path never requested gives 0 without adding an entry.
    const auto found = replies_->counts.find(path);
    return found == replies_->counts.end() ? 0 : found->second;
}

RecordingOpener::RecordingOpener() {
    const std::filesystem::path script = folder_ / "xdg-open";
    // The script appends its first argument as one line to opened.txt. The temporary stream closes
    // at the end of this statement, so the script is fully written before it is made executable.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
                          << (folder_ / "opened.txt").string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The folder goes first in PATH, so this xdg-open is found before an installed one, while
    // other programs are still found.
    environment_.set("PATH", folder_.path().string() + ":" +
                                 platform::environment_variable("PATH").value_or(""));
}

std::string RecordingOpener::opened() const {
    // Until something has been opened the file does not exist, and the result is an empty string.
    std::ifstream in(folder_ / "opened.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool RecordingOpener::wait_for(const std::string& address) const {
    // The newline keeps an address from matching a longer one that begins with it, and a line only
    // partly written.
    return wait_until([&] { return opened().find(address + "\n") != std::string::npos; }, 10s);
}

bool reload_page(std::string_view window_label, std::chrono::milliseconds timeout) {
    shell::qt::ShellWindow* window = shell_window(window_label);
    if (window == nullptr) return false;
    bool finished = false;
    // Connected before the reload is triggered, so the signal cannot be missed. The load's success
    // flag is ignored: a load that failed also counts as finished.
    const QMetaObject::Connection connection = QObject::connect(
        window->page(), &QWebEnginePage::loadFinished, [&finished] { finished = true; });
    window->page()->triggerAction(QWebEnginePage::Reload);
    const bool reloaded = wait_until([&] { return finished; }, timeout);
    // The lambda refers to a local variable, so after a timeout a late signal would write to a
    // dead stack frame.
    QObject::disconnect(connection);
    return reloaded;
}

main::SetupAttachments with_demo_backend(const std::filesystem::path& program) {
    main::SetupAttachments attachments;
    attachments.backend = main::launcher_settings();
    // Setting the backend also tells ShellUnderTest to keep the handlers that deal with a real
    // one.
    attachments.backend->application_folder = program.parent_path();
    return attachments;
}

void TestPageServer::attachment(const std::string& path, const std::string& file_name,
                                std::string content) {
    // Going through reply means times_replied counts these downloads too. The file name is put
    // between quotes unescaped, so it must not contain a quote.
    reply(path, std::move(content), "application/octet-stream",
          {{"Content-Disposition", "attachment; filename=\"" + file_name + "\""}});
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero timeout. A slow condition can overrun the timeout, as the clock is read only between
    // calls.
    while (!done()) {
        if (clock.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Outside a running exec() loop, processEvents leaves objects released with deleteLater
        // alive, so they are deleted here explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

shell::qt::ShellWindow* shell_window(std::string_view label) {
    // Hidden windows are found too. The pointer is not owned by the caller and may dangle once the
    // event loop has turned and the window is gone.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<shell::qt::ShellWindow*>(widget);
        if (window != nullptr && window->label() == label) return window;
    }
    return nullptr;
}

std::optional<QVariant> evaluate(QWebEnginePage& page, const QString& expression,
                                 std::chrono::milliseconds timeout) {
    // Shared with the callback, which may still arrive after the timeout, when this function has
    // returned. An empty optional means no answer; a script yielding undefined still counts as an
    // answer.
    auto result = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(expression, [result](const QVariant& value) { *result = value; });
    if (!wait_until([&] { return result->has_value(); }, timeout)) return std::nullopt;
    return **result;
}

std::optional<QVariant> evaluate(std::string_view window_label, const QString& expression,
                                 std::chrono::milliseconds timeout) {
    shell::qt::ShellWindow* window = shell_window(window_label);
    if (window == nullptr) return std::nullopt;
    return evaluate(*window->page(), expression, timeout);
}

platform::Json run_async(std::string_view window_label, const QString& script,
                         std::chrono::milliseconds timeout) {
    shell::qt::ShellWindow* window = shell_window(window_label);
    if (window == nullptr) return {{"error", "no such window"}};
    return run_async(*window->page(), script, timeout);
}

platform::Json run_async(QWebEnginePage& page, const QString& script,
                         std::chrono::milliseconds timeout) {
    // Each call gets its own property, __ordovanTest1, then __ordovanTest2, so a late script
    // cannot overwrite another call's result.
    static int next_slot = 0;
    const QString slot = QStringLiteral("__ordovanTest%1").arg(++next_slot);
    // runJavaScript does not wait for promises, so the outcome is stored as JSON in the page and
    // polled below; the closing 0 gives an immediate plain answer. The script is a function body:
    // "return 1 + 1" stores {"value":2}. Passing both arguments to one arg call leaves a %1 inside
    // the script untouched.
    evaluate(page, QStringLiteral(R"((async () => {
        try { window.%1 = JSON.stringify({value: await (async () => { %2 })()}); }
        catch (error) { window.%1 = JSON.stringify({error: String(error)}); }
    })(); 0)")
                       .arg(slot, script));
    QString settled;
    wait_until(
        [&] {
            // Stored JSON is never empty, so an empty string means the script has not settled.
            auto value = evaluate(page, QStringLiteral("window.%1 || ''").arg(slot));
            settled = value ? value->toString() : QString();
            return !settled.isEmpty();
        },
        timeout);
    if (settled.isEmpty()) return {{"error", "the page did not settle in time"}};
    platform::Json outcome = platform::Json::parse(settled.toStdString());
    if (outcome.contains("error")) return outcome;
    // A script that returns nothing stores {}, because JSON.stringify drops undefined; that
    // becomes null here.
    return outcome.contains("value") ? outcome["value"] : platform::Json(nullptr);
}

bool wait_for_page(std::string_view window_label, const QString& url,
                   std::chrono::milliseconds timeout) {
    QString last;
    const bool loaded = wait_until(
        [&] {
            // Address and state are read in one evaluation, so they belong to the same document.
            // The short limit lets an answer lost during navigation be asked for again. The
            // comparison is exact, so url must be spelled as the browser reports it.
            auto state = evaluate(window_label,
                                  QStringLiteral("location.href + ' ' + document.readyState"), 2s);
            last = state ? state->toString() : QStringLiteral("(no answer)");
            return last == url + QStringLiteral(" complete");
        },
        timeout);
    if (!loaded) {
        auto text =
            evaluate(window_label, QStringLiteral("document.body ? document.body.innerText : ''"));
        // The failure is recorded here, with up to 300 characters of the page's text, so callers
        // need not report it again.
        ADD_FAILURE() << "window " << window_label << " shows " << last.toStdString() << ": "
                      << (text ? text->toString().left(300).toStdString() : std::string());
    }
    return loaded;
}

std::filesystem::path screenshot(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(ORDOVAN_SCREENSHOT_DIR);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    // The windows present what they last drew on this thread: a page changed just now needs a
    // few turns of the loop to reach the screen.
    QElapsedTimer drawing;
    drawing.start();
    while (drawing.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Captures the whole root window. The path is returned even if the program could not start or
    // failed, so the file may be absent.
    auto import = platform::Process::start(
        {.program = "import", .arguments = {"-window", "root", file.string()}});
    if (import) (void)import->wait();
    return file;
}

ShellUnderTest::ShellUnderTest(const std::string& main_url, bool main_visible,
                               main::SetupAttachments attachments)
    : application_(std::make_unique<main::Application>(main::Application::start())) {
    // Read before attachments is moved from on the next line.
    const bool starts_a_backend = attachments.backend.has_value();
    shell::AppDefinition definition = application_->definition(std::move(attachments));
    // Without a backend of the test's, the test's own page server stands for it; the check of
    // who holds the backend's port is tested with a real backend.
    if (!starts_a_backend) {
        definition.handlers.granted_load = nullptr;
        definition.handlers.backend_answers = nullptr;
    }
    definition.main_window.url = main_url;
    definition.main_window.visible = main_visible;
    shell_ = std::make_unique<shell::qt::QtShell>(std::move(definition));
    if (auto started = shell_->start(); !started) throw std::runtime_error(started.error());
}

bool ShellUnderTest::open_window(const std::string& label, const QString& url) {
    shell::WindowSpec spec;
    spec.label = label;
    spec.url = url.toStdString();
    // A window that cannot be created returns false at once; only a page that does not load also
    // records a test failure.
    return shell_->create_window(spec).has_value() && wait_for_page(label, url);
}

ShellUnderTest::~ShellUnderTest() {
    // A backend started by the test ends with it, and is not started again.
    application_->stop_supervising();
    // Supervision has to be over before the process is killed below, or a new one could take its
    // place.
    wait_until([&] { return !application_->supervising(); }, 30s);
    {
        main::BackendProcess& backend = application_->backend();
        std::scoped_lock lock(backend.lock);
        if (backend.process) {
            (void)platform::kill_process_tree(backend.process->id());
            (void)backend.process->wait();
            backend.process.reset();
        }
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<shell::qt::ShellWindow*>(widget)) window->close_now();
    }
    // Closing may need turns of the event loop, so the main window gets up to five seconds to
    // disappear before the shell is destroyed. The application is still alive at that point.
    wait_until([] { return shell_window("main") == nullptr; }, 5s);
    shell_.reset();
}

}  // namespace ordovan::testing
