#include "main/backend_shutdown.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "editions/edition.h"
#include "platform/diagnostics.h"
#include "platform/http_client.h"
#include "platform/paths.h"
#include "platform/process_sweep.h"
#include "shell/session_end.h"

namespace ordovan::main {

namespace {

// Asks the backend to stop; whatever happens, the caller goes on after `limit` at the latest.
void request_shutdown(const ShutdownSettings& settings) {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([done, endpoint = settings.endpoint, limit = settings.request_limit,
                 token = settings.security_token] {
        (void)platform::send_http_request({
            .host = endpoint.host,
            .port = endpoint.port,
            .method = "POST",
            .path = "/api/shutdown",
            .headers = {{"X-Ordovan-Source", std::string(shutdown_source)},
                        {"X-Ordovan-Token", token}},
            .content_type = "text/plain",
            .limits = {limit, limit, limit, {}},
        });
        done->set_value();
    }).detach();
    finished.wait_for(settings.request_limit);
}

// Ends the process and every process it started; returns once the process has ended.
void end_tree(platform::Process& process) {
    const platform::ProcessId id = process.id();
    (void)process.kill();
    // The tree goes before the wait: until the child is reaped its id cannot name anyone else.
    (void)platform::kill_process_tree(id);
    (void)process.wait();
}

// Whether the process ends within the grace; it is reaped when it does.
bool ended_within(platform::Process& process, milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (true) {
        auto ended = process.try_wait();
        if (!ended || ended->has_value()) return ended.has_value();
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

}  // namespace

ShutdownSettings shutdown_settings() {
    ShutdownSettings settings{platform::executable_dir(),
                              backend_names(editions::current_edition().backend_name),
                              {},
                              milliseconds(2000),
                              milliseconds(500),
                              {}};
    if (const auto left = shell::session_end().time_for_stopping()) {
        return within_session_end(std::move(settings), *left);
    }
    return settings;
}

ShutdownSettings within_session_end(ShutdownSettings settings, milliseconds left) {
    // Most of it for the request: a backend that stops by itself keeps what it was writing.
    settings.request_limit = std::min(settings.request_limit, left * 3 / 4);
    settings.grace = std::min(settings.grace, left - settings.request_limit);
    settings.sweep = false;
    return settings;
}

void sweep_leftover_backends(const BackendNames& names,
                             const std::filesystem::path& application_folder) {
    platform::end_user_processes_named(names.triple);
    platform::end_user_processes_named(names.short_name);
    platform::end_backend_python_servers(application_folder);
}

void stop_backend(BackendProcess& backend, const ShutdownSettings& settings) {
    std::scoped_lock lock(backend.lock);
    if (!backend.process) {
        platform::print_out("[App] Aucun backend suivi à arrêter");
        return;
    }
    platform::Process process = std::move(*backend.process);
    backend.process.reset();

    if (settings.request_limit > milliseconds::zero()) request_shutdown(settings);
    if (!ended_within(process, settings.grace)) end_tree(process);

    if (settings.sweep) sweep_leftover_backends(settings.names, settings.application_folder);
    platform::print_out("[App] Backend arrêté");
}

void end_backend_now(BackendProcess& backend) {
    std::scoped_lock lock(backend.lock);
    if (!backend.process) return;
    end_tree(*backend.process);
    backend.process.reset();
}

}  // namespace ordovan::main
