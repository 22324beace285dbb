// The ordovan program with the demo backend beside it, driven from its own page:
//   relaunch_window_probe RECORDS [ANY...]
// The first run waits for the hand-over, writes its backend's id to RECORDS/first-backend.pid
// and has the page call relaunch_app. The run that starts (it finds that file) writes its own
// id to RECORDS/relaunched.pid and its backend's to RECORDS/second-backend.pid, then has the
// page relay a local-API request through the channel; the page writes the answer, or the
// error, to RECORDS/relay.json. That run then waits to be ended.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "editions/edition.h"
#include "main/application.h"
#include "main/backend_launcher.h"
#include "main/single_instance.h"
#include "platform/json.h"
#include "shell/qt/qt_shell.h"

namespace {

namespace fs = std::filesystem;
using namespace ordovan;

void write_text(const fs::path& file, const std::string& text) {
    std::ofstream(file.string() + ".part", std::ios::binary) << text;
    fs::rename(file.string() + ".part", file);
}

std::string backend_id(main::BackendProcess& backend) {
    std::scoped_lock lock(backend.lock);
    return backend.process ? std::to_string(backend.process->id()) : "none";
}

// The page asks the relay and keeps what came back, through the channel both ways.
std::string relay_script(const fs::path& answer_file) {
    const std::string path = platform::Json(answer_file.string()).dump();
    return "(async () => { let answer;"
           " try { answer = await window.ordovanShell.invoke('get_api_access_config'); }"
           " catch (error) { answer = { error: String(error) }; }"
           " await window.ordovanShell.invoke('write_text_file',"
           " { path: " +
           path + ", content: JSON.stringify(answer) }); })();";
}

// The hand-over has only asked for the interface, which may still be loading: the script is
// offered again until the interface page has run it once, or until `done`.
void run_in_the_interface(shell::Window& window, const std::string& interface_url,
                          const std::string& script, const std::function<bool()>& done) {
    const std::string once = "if (location.href.startsWith(" +
                             platform::Json(interface_url).dump() +
                             ") && document.readyState === 'complete' && !window.probeAsked) {"
                             " window.probeAsked = true; " +
                             script + " }";
    for (int attempt = 0; attempt < 300 && !done(); ++attempt) {
        (void)window.eval(once);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return 2;
    const fs::path records = arguments[0];
    const bool relaunched = fs::exists(records / "first-backend.pid");

    main::InstanceClaim instance = main::claim_instance(editions::current_edition().appdata_subdir);
    if (instance.another_runs) return 3;
    if (relaunched) write_text(records / "relaunched.pid", std::to_string(::getpid()));
    main::Application application = main::Application::start(arguments, &instance);

    main::SetupAttachments attachments;
    attachments.backend = main::launcher_settings();
    attachments.backend->application_folder = fs::path(ORDOVAN_PROGRAM).parent_path();
    const std::string interface_url = attachments.backend->endpoint.interface_url;
    // Set-up hands the main window over; the probe acts once the backend is watched, which is
    // after the hand-over.
    attachments.fit_main_window = [&](shell::Shell& shell, shell::Window&) {
        // The first run's thread outlives main's locals (the process ends with the relaunch):
        // what it uses after the start it holds itself.
        std::thread([&application, records, relaunched, interface_url,
                     main_window = shell.find_window(main::main_window_label)] {
            while (!application.supervising())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string backend = backend_id(application.backend());
            if (!relaunched) {
                write_text(records / "first-backend.pid", backend);
                // This run ends with the relaunch.
                run_in_the_interface(*main_window, interface_url,
                                     "window.ordovanShell.invoke('relaunch_app');",
                                     [] { return false; });
            } else {
                write_text(records / "second-backend.pid", backend);
                run_in_the_interface(*main_window, interface_url,
                                     relay_script(records / "relay.json"),
                                     [&records] { return fs::exists(records / "relay.json"); });
            }
        }).detach();
    };
    return shell::qt::run_qt_shell(argc, argv, application.definition(std::move(attachments)));
}
