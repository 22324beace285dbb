#include "main/backend_launcher.h"

#include <future>
#include <optional>
#include <thread>

#include "editions/edition.h"
#include "main/backend_integrity.h"
#include "main/backend_output.h"
#include "main/backend_port.h"
#include "main/backend_shutdown.h"
#include "main/boot_trace.h"
#include "platform/diagnostics.h"
#include "platform/http_client.h"
#include "platform/json.h"
#include "platform/paths.h"

namespace ordovan::main {

namespace {

using platform::print_out;

// Only the splash page listens for the launcher's events.
void tell_pages(shell::Window& splash, std::string_view event, const std::string& text) {
    (void)splash.emit_event(event, platform::Json(text));
}

std::string shown(const std::filesystem::path& path) {
    return platform::path_to_utf8(path);
}

// Why the recorded backend no longer runs, or nothing while it runs. An ended backend is taken
// out of the slot: nothing of it is left to stop.
std::optional<std::string> backend_gone(BackendProcess& backend) {
    constexpr std::string_view ended = "Le serveur s'est arrêté pendant son démarrage";
    std::scoped_lock lock(backend.lock);
    if (!backend.process) return std::string(ended);
    const auto code = take_if_ended(backend);
    if (!code) return std::nullopt;
    if (!*code) return std::string(ended);
    return fmt::format("{} (code de sortie {})", ended, **code);
}

enum class ReadyPoll { ready, refused, not_ready };

// What one poll got: whether it means ready, and what the server said, for the line that tells
// what the backend last answered.
struct PollOutcome {
    ReadyPoll poll = ReadyPoll::refused;
    std::string answer;
    // The connection reached another program than our backend: it was sent nothing.
    bool stranger = false;
};

// The start of a reply body, on one line.
std::string body_start(std::string_view body) {
    constexpr std::size_t shown_at_most = 200;
    return std::string(body.substr(0, shown_at_most)) + (body.size() > shown_at_most ? "…" : "");
}

std::string failure_answer(const platform::HttpFailure& failure) {
    using Kind = platform::HttpFailure::Kind;
    const std::string status =
        failure.status ? fmt::format("HTTP {}, ", *failure.status) : std::string();
    switch (failure.kind) {
        case Kind::no_connection:
            return "aucune (connexion refusée)";
        case Kind::send_failed:
            return "aucune (requête non envoyée)";
        case Kind::timed_out:
            return status + "pas de réponse complète dans le temps imparti";
        case Kind::read_failed:
            return status + "réponse interrompue";
        case Kind::too_large:
            return status + fmt::format("réponse de plus de {} octets", ready_reply_at_most);
        case Kind::peer_refused:
            return failure.refusal;
    }
    return status;
}

// One request to /api/ready: a fresh connection each time, bounded in time and size, and from
// whom it reached only our backend's answer counts.
PollOutcome poll_ready(const LauncherSettings& settings, BackendProcess& backend,
                       milliseconds connect_timeout) {
    const milliseconds read_timeout = settings.timings.ready_read_timeout;
    platform::HttpRequest request{
        .host = settings.endpoint.host,
        .port = settings.endpoint.port,
        .method = "GET",
        .path = "/api/ready",
        .limits = {connect_timeout, read_timeout, read_timeout, connect_timeout + read_timeout},
        .max_body_size = ready_reply_at_most,
    };
    if (settings.ready_from_backend_only) request.check_peer = backend_checks(backend).connected;
    const auto reply = platform::send_http_request(request);
    if (!reply) {
        using Kind = platform::HttpFailure::Kind;
        const Kind kind = reply.error().kind;
        return {kind == Kind::no_connection ? ReadyPoll::refused : ReadyPoll::not_ready,
                failure_answer(reply.error()), kind == Kind::peer_refused};
    }
    return {is_ready_reply(reply->status, reply->body) ? ReadyPoll::ready : ReadyPoll::not_ready,
            fmt::format("HTTP {} {}", reply->status, body_start(reply->body))};
}

// While nobody listens yet, asks again each time the port may have opened, until `end`.
PollOutcome watch_port_until(const LauncherSettings& settings, BackendProcess& backend,
                             std::chrono::steady_clock::time_point end) {
    const milliseconds look = settings.timings.look_while_refused;
    PollOutcome outcome;
    while (outcome.poll == ReadyPoll::refused && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(look);
        outcome = poll_ready(settings, backend, look);
    }
    return outcome;
}

}  // namespace

LauncherSettings launcher_settings() {
    const editions::EditionManifest& edition = editions::current_edition();
    return {platform::executable_dir(), backend_names(edition.backend_name), edition.id, {}, {}};
}

bool is_ready_reply(int status, std::string_view body) {
    if (status != 200) return false;
    auto document = platform::parse_json_strict(body);
    if (!document || !document->is_object()) return false;
    const auto ready = document->find("ready");
    return ready != document->end() && ready->is_boolean() && ready->get<bool>();
}

std::expected<platform::Process, std::string> start_fastapi_server(
    const LauncherSettings& settings, const std::string& security_token,
    const std::string& network_mode) {
    print_out("[FastAPI] Repertoire application: {}", shown(settings.application_folder));
    print_out("[FastAPI] Mode PRODUCTION (release build)");
    const auto launch = find_backend_launch(settings.application_folder, settings.names);
    if (!launch) {
        const std::string error =
            fmt::format("Backend introuvable (ni standalone ni onefile) dans {}",
                        shown(settings.application_folder));
        print_out("[ERREUR] {}", error);
        return std::unexpected(error);
    }
    switch (launch->layout) {
        case LaunchLayout::standalone:
            print_out("[FastAPI] Mode STANDALONE detecte: {}", shown(launch->folder));
            print_out("[FastAPI] Lancement backend: {}", shown(launch->executable));
            break;
        case LaunchLayout::standalone_legacy:
            print_out("[FastAPI] Mode STANDALONE (legacy) detecte: {}", shown(launch->folder));
            break;
        case LaunchLayout::onefile:
            print_out("[FastAPI] Mode ONEFILE detecte: {}", shown(launch->executable));
            break;
    }
    return platform::Process::start({
        .program = launch->executable,
        .working_dir = launch->working_dir,
        .set_environment = {{"ORDOVAN_SECURITY_TOKEN", security_token},
                            {"ORDOVAN_NETWORK_MODE", network_mode},
                            {"ORDOVAN_EDITION", settings.edition_id},
                            {"ORDOVAN_STRICT_ASSET_COVERAGE", "0"},
                            // Through a pipe a Python program keeps its lines until a block fills.
                            {"PYTHONUNBUFFERED", "1"}},
        .output = platform::OutputMode::stream,
        .on_output_line = backend_output_handler(security_token),
    });
}

std::expected<void, std::string> wait_for_server(const LauncherSettings& settings,
                                                 shell::Window& splash, BackendProcess& backend) {
    return wait_until_ready(settings, backend, [&splash](const std::string& status) {
        tell_pages(splash, "loading-status", status);
    });
}

std::expected<void, std::string> wait_until_ready(
    const LauncherSettings& settings, BackendProcess& backend,
    const std::function<void(const std::string&)>& tell_status,
    const std::function<bool()>& stopping) {
    const LaunchTimings& timings = settings.timings;
    auto ended = [&backend](int attempt) -> std::optional<std::string> {
        auto gone = backend_gone(backend);
        if (gone) boot_trace(fmt::format("wait_for_server: backend_exited attempt={}", attempt));
        return gone;
    };
    auto accepted = [&ended](int attempt) -> std::expected<void, std::string> {
        // A backend that ended meanwhile did not give that answer.
        if (auto gone = ended(attempt)) return std::unexpected(std::move(*gone));
        return {};
    };
    std::string last_answer = "aucune";
    std::string refused_holder;
    // Every answer but ready is looked at the same way: remembered, and a stranger's named once.
    const auto took = [&](const PollOutcome& outcome) {
        if (outcome.answer.empty()) return;
        last_answer = outcome.answer;
        if (outcome.stranger && outcome.answer != std::exchange(refused_holder, outcome.answer)) {
            print_out("[FastAPI] Réponse à /api/ready ignorée : {}", outcome.answer);
        }
    };
    for (int attempt = 1; attempt <= timings.ready_attempts; ++attempt) {
        if (stopping && stopping()) return std::unexpected(std::string("Ordovan se ferme"));
        if (auto gone = ended(attempt)) return std::unexpected(std::move(*gone));
        tell_status(
            fmt::format("Démarrage du serveur... ({}/{})", attempt, timings.ready_attempts));
        PollOutcome outcome = poll_ready(settings, backend, timings.ready_connect_timeout);
        if (outcome.poll == ReadyPoll::ready) return accepted(attempt);
        took(outcome);
        if (attempt % 4 == 0)
            boot_trace(fmt::format("wait_for_server: still_waiting attempt={}", attempt));
        const auto pause_end = std::chrono::steady_clock::now() + timings.pause_after_attempt;
        if (outcome.poll == ReadyPoll::refused) {
            outcome = watch_port_until(settings, backend, pause_end);
            if (outcome.poll == ReadyPoll::ready) return accepted(attempt);
            took(outcome);
        }
        std::this_thread::sleep_until(pause_end);
    }
    print_out("[FastAPI] Dernière réponse à /api/ready : {}", last_answer);
    return std::unexpected("Le serveur n'a pas pu démarrer dans le temps imparti");
}

namespace {

// Why the backend could not be started, for the splash page.
struct StartFailure {
    std::string shown;
    bool linger = false;
};

// The integrity check, the port and the spawn: everything before the splash page is needed.
std::expected<void, StartFailure> start_backend(const LauncherSettings& settings,
                                                const BackendThreadInputs& inputs,
                                                BackendProcess& slot) {
    boot_trace("fastapi_thread: before_integrity_resolution");
    if (auto to_verify = find_backend_to_verify(settings.application_folder, settings.names)) {
        boot_trace("fastapi_thread: integrity_check_start");
        if (auto verified = verify_backend_integrity(*to_verify, settings.application_folder);
            !verified) {
            boot_trace("fastapi_thread: integrity_check_failed");
            print_out("{}", verified.error());
            return std::unexpected(StartFailure{verified.error(), true});
        }
        boot_trace("fastapi_thread: integrity_check_ok");
    } else {
        boot_trace("fastapi_thread: integrity_skipped_binary_not_found");
        print_out(
            "[Integrity] Binaire non trouvé pour vérification — délégué à start_fastapi_server");
    }

    boot_trace("fastapi_thread: before_spawn");
    auto freed = free_port_of_leftover_backends(settings.endpoint.port, settings.names,
                                                settings.application_folder);
    if (!freed) {
        boot_trace("fastapi_thread: port_taken");
        print_out("Erreur au lancement de FastAPI: {}", freed.error());
        return std::unexpected(StartFailure{freed.error()});
    }
    if (*freed) boot_trace("fastapi_thread: leftover_backend_stopped");
    auto backend = start_fastapi_server(settings, inputs.security_token, inputs.network_mode);
    if (!backend) {
        boot_trace("fastapi_thread: spawn_failed");
        print_out("Erreur au lancement de FastAPI: {}", backend.error());
        return std::unexpected(
            StartFailure{fmt::format("Impossible de démarrer le serveur: {}", backend.error())});
    }
    boot_trace("fastapi_thread: spawn_returned");
    std::scoped_lock lock(slot.lock);
    slot.process = std::move(*backend);
    return {};
}

// The windows once set-up has made them; nothing when it ended without them.
std::optional<StartUpWindows> start_up_windows(const BackendThreadInputs& inputs) {
    try {
        StartUpWindows windows = inputs.windows.get();
        if (windows.splash && windows.main) return windows;
    } catch (const std::future_error&) {
    }
    return std::nullopt;
}

}  // namespace

bool fastapi_thread(const LauncherSettings& settings, const BackendThreadInputs& inputs,
                    BackendProcess& backend) {
    boot_trace("fastapi_thread: enter");
    // The backend starts while the web engine does; the splash hears of it once it exists.
    const auto started = start_backend(settings, inputs, backend);
    const std::optional<StartUpWindows> windows = start_up_windows(inputs);
    if (!windows) return false;
    shell::Window& splash = *windows->splash;
    tell_pages(splash, "set-language", inputs.language);
    tell_pages(splash, "loading-status", "Initialisation d'Ordovan...");
    tell_pages(splash, "loading-status", "Démarrage du serveur...");
    if (!started) {
        tell_pages(splash, "loading-error", started.error().shown);
        if (started.error().linger) {
            std::this_thread::sleep_for(settings.timings.linger_after_integrity_failure);
        }
        return false;
    }
    const int port = settings.endpoint.port;

    boot_trace("fastapi_thread: wait_for_server_start");
    if (auto ready = wait_for_server(settings, splash, backend); !ready) {
        boot_trace("fastapi_thread: wait_for_server_failed");
        tell_pages(splash, "loading-error", ready.error());
        print_out("Erreur au démarrage du serveur: {}", ready.error());
        return false;
    }
    // Whoever answered, the page and its channel go only to our own backend.
    if (auto ours = check_backend_holds_port(backend, port); !ours) {
        boot_trace("fastapi_thread: port_taken");
        tell_pages(splash, "loading-error", ours.error());
        print_out("Erreur au démarrage du serveur: {}", ours.error());
        end_backend_now(backend);
        return false;
    }
    tell_pages(splash, "loading-status", "Serveur prêt !");
    tell_pages(splash, "loading-status", "Chargement de l'interface...");

    shell::Window& main_window = *windows->main;
    if (auto shown_now = main_window.show(); !shown_now) {
        boot_trace(fmt::format("fastapi_thread: main_window_show_failed: {}", shown_now.error()));
    }
    std::this_thread::sleep_for(settings.timings.before_navigation);
    const std::string navigation = fmt::format(
        "window.location.replace({})", platform::Json(settings.endpoint.interface_url).dump());
    if (auto navigated = main_window.eval(navigation); !navigated) {
        boot_trace(fmt::format("fastapi_thread: navigate_eval_failed: {}", navigated.error()));
        tell_pages(splash, "loading-error",
                   fmt::format("Echec de navigation vers le backend : {}", navigated.error()));
        return false;
    }
    boot_trace("fastapi_thread: navigate_eval_ok");
    std::this_thread::sleep_for(settings.timings.before_closing_splash);
    (void)splash.close();
    (void)main_window.set_focus();
    boot_trace("fastapi_thread: main_window_shown");
    return true;
}

std::expected<void, std::string> start_backend_again(const LauncherSettings& settings,
                                                     const BackendThreadInputs& inputs,
                                                     BackendProcess& backend,
                                                     const std::function<bool()>& stopping) {
    if (auto started = start_backend(settings, inputs, backend); !started) {
        return std::unexpected(started.error().shown);
    }
    if (auto ready = wait_until_ready(
            settings, backend, [](const std::string&) {}, stopping);
        !ready) {
        end_backend_now(backend);
        return std::unexpected(ready.error());
    }
    if (auto ours = check_backend_holds_port(backend, settings.endpoint.port); !ours) {
        end_backend_now(backend);
        return std::unexpected(ours.error());
    }
    return {};
}

}  // namespace ordovan::main
