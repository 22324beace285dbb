// The shell as the ordovan program runs it, with its main window on a page of this probe, to
// quit by one path right after the page stored its data, or to read that data back.
//   quit_probe RECORDS write PATH VALUE [BYTES]
//                                         the page stores VALUE (and BYTES more in local
//                                         storage), then the probe quits by PATH
//   quit_probe RECORDS read               the page's stored data goes to RECORDS/read.json
// A stand-in backend (a sleeping child) fills the backend slot; its id goes to
// RECORDS/backend.pid, and every shutdown request's sender header to RECORDS/shutdown.txt, marked
// when it came without the run's token.
// An instance started by relaunch_app (it finds RECORDS/written) writes its id to
// RECORDS/relaunched.pid and waits.
#include <QAction>
#include <QApplication>
#include <QMenu>

#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "config/ui_state.h"
#include "editions/edition.h"
#include "main/application.h"
#include "main/single_instance.h"
#include "platform/diagnostics.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "shell/qt/qt_shell.h"
#include "shell/qt/shell_window.h"
#include "shell/qt/ui_thread.h"

namespace {

namespace fs = std::filesystem;
using namespace ordovan;

// Stores, then tells the probe; a relaunch is asked by the page itself.
constexpr const char* page = R"(<!DOCTYPE html><html><body><script>
const query = new URLSearchParams(location.search);
function idb() {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open("probe", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("records");
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
}
async function write(value, bytes) {
  if (bytes > 0) localStorage.setItem("bulk", "x".repeat(bytes));
  localStorage.setItem("kept", value);
  document.cookie = "kept=" + value + "; max-age=86400; path=/";
  const db = await idb();
  await new Promise((resolve, reject) => {
    const tx = db.transaction("records", "readwrite");
    tx.objectStore("records").put(value, "kept");
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  });
}
async function read() {
  const db = await idb();
  const record = await new Promise((resolve) => {
    const get = db.transaction("records").objectStore("records").get("kept");
    get.onsuccess = () => resolve(get.result === undefined ? null : get.result);
    get.onerror = () => resolve(null);
  });
  const cookie = document.cookie.split("; ").find((c) => c.startsWith("kept="));
  return { localStorage: localStorage.getItem("kept"),
           cookie: cookie ? cookie.substring(5) : null, indexedDB: record };
}
(async () => {
  if (query.get("mode") === "write") {
    await write(query.get("value"), Number(query.get("bytes") || 0));
    await fetch("/written", { method: "POST" });
    if (query.get("path") === "relaunch") window.ordovanShell.invoke("relaunch_app");
  } else if (query.get("mode") === "read") {
    fetch("/read", { method: "POST", body: JSON.stringify(await read()) });
  }
})();
</script></body></html>)";

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream(file.string() + ".part", std::ios::binary) << text;
    fs::rename(file.string() + ".part", file);
}

QAction* find_action(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* action = widget->findChild<QAction*>(name)) return action;
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            for (QAction* action : menu->actions()) {
                if (action->objectName() == name) return action;
            }
        }
    }
    return nullptr;
}

// Runs on the UI thread: the quit as the user or the system asks it.
void quit_by(const std::string& path) {
    if (path == "menu") {
        find_action(QStringLiteral("quit"))->trigger();
    } else if (path == "tray") {
        find_action(QStringLiteral("plateau_quitter"))->trigger();
    } else if (path == "close") {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<shell::qt::ShellWindow*>(widget);
            if (window != nullptr && window->label() == "main") window->close();
        }
    } else if (path == "sigterm") {
        ::kill(::getpid(), SIGTERM);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() < 2) return 2;
    const fs::path records = arguments[0];
    const std::string mode =
        arguments[1] == "write" && fs::exists(records / "written") ? "relaunched" : arguments[1];

    main::InstanceClaim instance = main::claim_instance(editions::current_edition().appdata_subdir);
    if (instance.another_runs) return 0;
    if (mode == "relaunched") write_text(records / "relaunched.pid", std::to_string(::getpid()));
    main::Application application = main::Application::start(arguments, &instance);
    if (mode == "write" && arguments[2] == "close") {
        (void)config::set_close_behavior(config::ui_state_path(), "quitter");
    }

    shell::Shell* shell = nullptr;
    httplib::Server server;
    std::mutex shutdown_lock;
    server.Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html; charset=utf-8");
    });
    server.Post("/api/shutdown", [&](const httplib::Request& request, httplib::Response&) {
        std::scoped_lock lock(shutdown_lock);
        // Set-up is long done when a quit asks: the token is there.
        const bool with_token = request.get_header_value("X-Ordovan-Token") ==
                                application.state()->security_token.value();
        std::ofstream(records / "shutdown.txt", std::ios::app)
            << request.get_header_value("X-Ordovan-Source")
            << (with_token ? "" : " without the run's token") << "\n";
    });
    server.Post("/written", [&](const httplib::Request&, httplib::Response&) {
        write_text(records / "written", "yes");
        shell::qt::UiThread::post([path = arguments[2]] { quit_by(path); });
    });
    server.Post("/read", [&](const httplib::Request& request, httplib::Response&) {
        write_text(records / "read.json", request.body);
        shell::qt::UiThread::post([] { quit_by("menu"); });
    });
    // A relaunched instance may start while the one before still holds the port.
    for (int attempt = 0; !server.bind_to_port("127.0.0.1", 8001); ++attempt) {
        if (attempt == 100) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::thread serving([&] { server.listen_after_bind(); });
    serving.detach();

    main::SetupAttachments attachments;
    attachments.fit_main_window = [&](shell::Shell& the_shell, shell::Window&) {
        shell = &the_shell;
        if (mode != "write") return;
        auto backend = platform::Process::start({.program = "sleep", .arguments = {"600"}});
        if (!backend) return;
        write_text(records / "backend.pid", std::to_string(backend->id()));
        std::scoped_lock lock(application.backend().lock);
        application.backend().process = std::move(*backend);
    };
    shell::AppDefinition definition = application.definition(std::move(attachments));
    std::string url = "http://localhost:8001/page.html?mode=" + mode;
    if (mode == "write") {
        url += "&path=" + arguments[2] + "&value=" + arguments[3];
        if (arguments.size() > 4) url += "&bytes=" + arguments[4];
    }
    definition.main_window.url = url;
    definition.main_window.visible = true;
    // The probe serves the page itself, and a sleeping child stands for the backend: the owner
    // of the port is not checked here, and the page's requests always go out.
    definition.handlers.granted_load = nullptr;
    definition.handlers.backend_answers = nullptr;
    return shell::qt::run_qt_shell(argc, argv, std::move(definition));
}
