// Brings the local backend up: verify, start, wait until it answers ready, then hand the user
// over from the splash window to the main window.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "config/backend_endpoint.h"
#include "main/app_settings.h"
#include "main/backend_files.h"
#include "main/backend_process.h"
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
    std::string host{config::backend_host};
    int port = config::backend_port;
    std::string interface_url = main::interface_url();
};

struct LauncherSettings {
    std::filesystem::path application_folder;
    BackendNames names;
    std::string edition_id;
    LaunchTimings timings;
    BackendEndpoint endpoint;
    // A ready answer counts only from the recorded backend or one of its descendants, as the
    // server end of the poll's own connection shows; off in tests whose backend is a server of
    // their own.
    bool ready_from_backend_only = true;
};

struct StartUpWindows {
    std::shared_ptr<shell::Window> splash;
    std::shared_ptr<shell::Window> main;
    // Every window, for what they are told after the hand-over.
    shell::Shell* shell = nullptr;
};

// What the launch is given. It starts with the shell's definition, before the web engine; the
// windows come once set-up has made them, and an error instead when set-up ends without them.
struct BackendThreadInputs {
    std::shared_future<StartUpWindows> windows;
    std::string security_token;
    std::string language;
    std::string network_mode;
};

// A ready answer is read up to this size; a longer one is no answer.
inline constexpr std::size_t ready_reply_at_most = 4096;

// The settings of this run: the program's folder and the current edition.
LauncherSettings launcher_settings();

// The start-up's part of the backend thread, recording the backend it starts in `backend`; true
// once the main window has the interface.
bool fastapi_thread(const LauncherSettings& settings, const BackendThreadInputs& inputs,
                    BackendProcess& backend);

std::expected<platform::Process, std::string> start_fastapi_server(
    const LauncherSettings& settings, const std::string& security_token,
    const std::string& network_mode);

// Polls the ready address, telling the splash page each attempt. Stops at once when the
// recorded backend has ended (it is then taken out of the slot) or was taken out.
std::expected<void, std::string> wait_for_server(const LauncherSettings& settings,
                                                 shell::Window& splash, BackendProcess& backend);

// The same wait, telling each attempt to `tell_status`; it gives up when `stopping` says so.
std::expected<void, std::string> wait_until_ready(
    const LauncherSettings& settings, BackendProcess& backend,
    const std::function<void(const std::string&)>& tell_status,
    const std::function<bool()>& stopping = {});

// Starts the backend again as start-up did — integrity check, port, the same token and
// environment, the ready wait, the owner of the port — without a splash to tell; the wait gives
// up when `stopping` says so. On failure nothing of it is left running.
std::expected<void, std::string> start_backend_again(const LauncherSettings& settings,
                                                     const BackendThreadInputs& inputs,
                                                     BackendProcess& backend,
                                                     const std::function<bool()>& stopping);

// Whether a reply to the ready request means ready: status 200 and {"ready": true}.
bool is_ready_reply(int status, std::string_view body);

}  // namespace ordovan::main
