// Brings the local backend up: verify, start, wait until it answers ready, then hand the user
// over from the splash window to the main window.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

#include "main/application.h"
#include "main/backend_files.h"
#include "platform/process.h"
#include "shell/shell.h"

namespace ordovan::main {

using std::chrono::milliseconds;

// The launcher's waits and limits.
struct LaunchTimings {
    int ready_attempts = 40;
    milliseconds pause_after_attempt{500};
    milliseconds ready_connect_timeout{500};
    milliseconds ready_read_timeout{800};
    // How often a pause looks again while nobody listens on the port yet.
    milliseconds look_while_refused{10};
    milliseconds linger_after_integrity_failure{15'000};
    milliseconds before_navigation{200};
    milliseconds before_closing_splash{800};
};

// Where the backend answers, and the address of its interface.
struct BackendEndpoint {
    std::string host = "127.0.0.1";
    int port = 8001;
    std::string interface_url = "http://localhost:8001/";
};

struct LauncherSettings {
    std::filesystem::path application_folder;
    BackendNames names;
    std::string edition_id;
    LaunchTimings timings;
    BackendEndpoint endpoint;
};

// The settings of this run: the program's folder and the current edition.
LauncherSettings launcher_settings();

// The body of the backend thread.
void fastapi_thread(const LauncherSettings& settings, BackendThreadInputs inputs);

std::expected<platform::Process, std::string> start_fastapi_server(
    const LauncherSettings& settings, const std::string& security_token,
    const std::string& network_mode);

// Polls the ready address, telling the splash page each attempt. Stops at once when the
// recorded backend has ended (it is then taken out of the slot) or was taken out.
std::expected<void, std::string> wait_for_server(const LauncherSettings& settings,
                                                 shell::Window& splash, BackendProcess& backend);

// Whether a reply to the ready request means ready: status 200 and {"ready": true}.
bool is_ready_reply(int status, std::string_view body);

}  // namespace ordovan::main
