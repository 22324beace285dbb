// Support for tests in real windows: a local page server, waiting on the Qt event loop,
// reading page state, screenshots, and the shell under test.
#pragma once

#include <QString>
#include <QVariant>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "main/application.h"
#include "platform/json.h"
#include "shell/qt/qt_shell.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

class QWebEnginePage;

namespace httplib {
class Server;
}

namespace ordovan::shell::qt {
class ShellWindow;
}

namespace ordovan::testing {

using namespace std::chrono_literals;

// Serves fixed pages on 127.0.0.1:8001 (the test's own network namespace) from its own thread.
class TestPageServer {
public:
    TestPageServer();
    ~TestPageServer();
    TestPageServer(const TestPageServer&) = delete;
    TestPageServer& operator=(const TestPageServer&) = delete;

    void page(const std::string& path, const std::string& html);
    void bytes(const std::string& path, std::string content);
    // Takes what is posted to `path` and answers 204, as a backend storing it would.
    void sink(const std::string& path);
    // Any reply: its body, type and further headers.
    void reply(const std::string& path, std::string content, const std::string& content_type,
               std::vector<std::pair<std::string, std::string>> headers = {});
    // How many times a reply of `path` went out.
    int times_replied(const std::string& path) const;
    // Answers with the bytes as a file to save (Content-Disposition: attachment), under the
    // name given as is.
    void attachment(const std::string& path, const std::string& file_name, std::string content);

private:
    struct Replies {
        std::mutex lock;
        std::map<std::string, int> counts;
    };

    std::shared_ptr<Replies> replies_ = std::make_shared<Replies>();
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

// A stand-in for the system's opener (xdg-open), first on the search path while it lives: it
// writes down each address it is given, one per line.
class RecordingOpener {
public:
    RecordingOpener();

    std::string opened() const;
    // Waits until `address` has been opened.
    bool wait_for(const std::string& address) const;

private:
    TempDir folder_;
    ScopedEnvironment environment_;
};

// Runs the Qt event loop until `done` answers true; false when `timeout` passed first.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);

// The open shell window with this label, or null.
shell::qt::ShellWindow* shell_window(std::string_view label);

// Evaluates an expression in the page and returns its value; nothing when the page did not
// answer in time (or, by label, when there is no such window).
std::optional<QVariant> evaluate(QWebEnginePage& page, const QString& expression,
                                 std::chrono::milliseconds timeout = 10s);
std::optional<QVariant> evaluate(std::string_view window_label, const QString& expression,
                                 std::chrono::milliseconds timeout = 10s);

// Starts `script` (which may use await) in the page, waits until it settles, and returns
// the JSON it resolved with, or {"error": text} when it threw or rejected.
platform::Json run_async(QWebEnginePage& page, const QString& script,
                         std::chrono::milliseconds timeout = 30s);
platform::Json run_async(std::string_view window_label, const QString& script,
                         std::chrono::milliseconds timeout = 30s);

// Reloads the window's page and waits until the reload has finished.
bool reload_page(std::string_view window_label, std::chrono::milliseconds timeout = 30s);

// Waits until the window's page has loaded `url`.
bool wait_for_page(std::string_view window_label, const QString& url,
                   std::chrono::milliseconds timeout = 30s);

// Saves a picture of the whole screen into the build tree's screenshots folder; its path.
std::filesystem::path screenshot(const std::string& name);

// The launcher of the real program, starting the demo backend found beside `program`.
main::SetupAttachments with_demo_backend(const std::filesystem::path& program);

// The shell as the ordovan program builds it, with its main window on a page of the test.
class ShellUnderTest {
public:
    explicit ShellUnderTest(const std::string& main_url, bool main_visible = true,
                            main::SetupAttachments attachments = {});
    ~ShellUnderTest();

    shell::qt::QtShell& shell() { return *shell_; }
    main::Application& application() { return *application_; }

    // Opens another window of the shell on `url`; whether it opened and its page loaded.
    bool open_window(const std::string& label, const QString& url);

private:
    std::unique_ptr<main::Application> application_;
    std::unique_ptr<shell::qt::QtShell> shell_;
};

}  // namespace ordovan::testing
