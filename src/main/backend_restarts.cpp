/*
 * Waits for the backend to end by itself, then alternates pauses and start attempts until it is
 * back or the budget is spent. The outer loop handles one outage per turn; the inner loop handles
 * the attempts within it. Supervision state changes before the windows hear of it, both on the way
 * down and on the way up. Standing down ends the wait, a pause or the wait for the user, and the
 * function then returns.
 */
#include "main/backend_restarts.h"

#include "main/app_settings.h"
#include "main/backend_output.h"
#include "main/notices.h"
#include "platform/diagnostics.h"
#include "platform/json.h"
#include "shell/rate_budget.h"

namespace ordovan::main {

namespace {

using platform::print_out;

constexpr int restarts_at_most = 3;
constexpr std::chrono::minutes restarts_period{5};

// A failed emit is ignored, so one window that cannot be told does not keep the others from
// hearing.
void tell_every_window(shell::Shell& shell, const platform::Json& payload) {
    for (const auto& window : shell.windows())
        (void)window->emit_event(backend_event, payload);
}

// Every window loads its page again, from the backend that answers now: nothing of what the
// engine kept before is left, and the pages of the backend's origin get the network back.
void reload_every_window(shell::Shell& shell) {
    for (const auto& window : shell.windows())
        (void)window->reload();
}

}  // namespace

void keep_backend_up(shell::Shell& shell, BackendSupervision& supervision,
                     RestartableBackend& backend, RestartClock& clock,
                     const StoppedNotice& notice) {
    if (!supervision.start_watching()) return;
    // Clears the watching flag on each way out of the loop, so `watching` cannot stay true after
    // this function has left.
    struct Leaving {
        BackendSupervision& supervision;
        ~Leaving() { supervision.stop_watching(); }
    } leaving{supervision};
    // Declared outside the loop: a backend that starts well but ends again soon still uses up the
    // same budget.
    shell::RateBudget restarts(restarts_at_most, restarts_period);
    while (true) {
        const auto end = backend.wait_for_own_end();
        if (!end) return;
        const std::optional<int> code = *end;
        print_out("[FastAPI] Le backend s'est arrêté de lui-même (code de sortie {})",
                  code ? std::to_string(*code) : std::string("inconnu"));
        supervision.set_state(BackendSupervision::State::restarting);
        // Whoever takes the port until ours is back leaves nothing in the engine.
        shell.forget_backend_answers();
        platform::Json ended{{"state", "ended"}};
        // An unknown exit code reaches the pages as null, so the key is there in both cases.
        ended["code"] = code ? platform::Json(*code) : platform::Json(nullptr);
        tell_every_window(shell, ended);

        bool back = false;
        while (!back) {
            // A failed start comes back here and takes again: three failures in a row cost pauses
            // of 1 + 2 + 4 = 7 s, and the fourth take gives up.
            const auto restart = restarts.take(clock.now());
            if (!restart) {
                print_out("[FastAPI] Le backend s'arrête sans cesse : il n'est plus redémarré");
                supervision.set_state(BackendSupervision::State::down);
                if (const auto main_window = shell.find_window(main_window_label)) {
                    (void)main_window->load(shell::notice_url(
                        notice_page(notice.edition_id),
                        backend_stopped_notice(notice.language, code, last_backend_lines())));
                }
                if (!supervision.wait_for_restart_request()) return;
                print_out("[FastAPI] Redémarrage du backend demandé par l'utilisateur");
                supervision.set_state(BackendSupervision::State::restarting);
                // A fresh budget gives the user's request three attempts again, with the first
                // pause back at 1 s.
                restarts = shell::RateBudget(restarts_at_most, restarts_period);
                continue;
            }
            // 1 s before the first restart of a period, then 2 s, then 4 s.
            if (!clock.pause(std::chrono::seconds(1 << (*restart - 1)))) return;
            print_out("[FastAPI] Redémarrage du backend ({}/{})", *restart, restarts_at_most);
            if (auto started = backend.start_again(); !started) {
                print_out("[FastAPI] Redémarrage impossible : {}", started.error());
                continue;
            }
            back = true;
        }
        // The shell may have stood down while the start was under way; the windows are then
        // neither told nor reloaded.
        if (supervision.standing_down()) return;
        print_out("[FastAPI] Backend redémarré");
        // Set before the event and the reload, since requests are refused while the state is still
        // restarting.
        supervision.set_state(BackendSupervision::State::up);
        tell_every_window(shell, platform::Json{{"state", "ready"}});
        reload_every_window(shell);
    }
}

}  // namespace ordovan::main
