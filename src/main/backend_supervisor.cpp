/*
 * Runs the launch and then the watch of the backend on one detached thread, while the supervisor's
 * other methods query, guard or stop it from outside. Both sides meet in the shared block: the
 * process slot under its own lock, and the supervision state. Two small adapters let the restart
 * loop work on the real process and the steady clock, and both wait through the supervision, so
 * standing down wakes them.
 */
#include "main/backend_supervisor.h"

#include <chrono>
#include <thread>
#include <utility>

#include "main/backend_port.h"
#include "main/backend_restarts.h"

namespace ordovan::main {

namespace {

using namespace std::chrono_literals;

constexpr auto watch_every = 200ms;

// The backend the launcher started, as keeping it up sees it.
class LaunchedBackend final : public RestartableBackend {
public:
    LaunchedBackend(const LauncherSettings& settings, const BackendThreadInputs& inputs,
                    BackendProcess& process, BackendSupervision& supervision)
        : settings_(settings), inputs_(inputs), process_(process), supervision_(supervision) {}

    // Polls, holding the slot's lock for one look at a time and not during the pause, so that a
    // stop can take the process in between. The test looks at the outer optional alone: an end
    // whose exit code is unknown still counts as an end. With an empty slot it goes on polling
    // until the supervision stands down.
    std::optional<std::optional<int>> wait_for_own_end() override {
        while (supervision_.pause(watch_every)) {
            // A backend the shell took out of the slot is the shell's to stop.
            std::scoped_lock lock(process_.lock);
            if (auto code = take_if_ended(process_)) return code;
        }
        return std::nullopt;
    }

    std::expected<void, std::string> start_again() override {
        return start_backend_again(settings_, inputs_, process_,
                                   [this] { return supervision_.standing_down(); });
    }

private:
    // References into the thread's captures and the shared block, which both outlast this object.
    const LauncherSettings& settings_;
    const BackendThreadInputs& inputs_;
    BackendProcess& process_;
    BackendSupervision& supervision_;
};

// The steady clock, its pauses cut short when the supervision stands down.
class SupervisionClock final : public RestartClock {
public:
    explicit SupervisionClock(BackendSupervision& supervision) : supervision_(supervision) {}

    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    bool pause(std::chrono::milliseconds pause) override { return supervision_.pause(pause); }

private:
    BackendSupervision& supervision_;
};

}  // namespace

void BackendSupervisor::start(LauncherSettings settings, BackendThreadInputs inputs) {
    if (std::exchange(started_, true)) return;
    // The thread holds its own copy of `shared_`, so the slot and the supervision outlive the
    // supervisor if it goes first.
    std::thread([settings = std::move(settings), inputs = std::move(inputs), shared = shared_] {
        if (!fastapi_thread(settings, inputs, shared->process)) return;
        shell::Shell* const shell = inputs.windows.get().shell;
        if (shell == nullptr) return;
        LaunchedBackend backend(settings, inputs, shared->process, shared->supervision);
        SupervisionClock clock(shared->supervision);
        keep_backend_up(*shell, shared->supervision, backend, clock,
                        {settings.edition_id, inputs.language});
    }).detach();
}

// Both checks are needed: the state can still say up until the next poll notices an end, and a
// process can be running while its restart is not finished.
bool BackendSupervisor::answers() const {
    return shared_->supervision.available().has_value() &&
           running_backend_id(shared_->process).has_value();
}

platform::BackendChecks BackendSupervisor::request_checks() const {
    platform::BackendChecks checks = backend_checks(shared_->process);
    // Refuses a request before it connects. The captured `shared` also keeps alive the process
    // slot that `connected` refers to, so the two callbacks must stay together.
    checks.before_connecting = [shared = shared_] { return shared->supervision.available(); };
    return checks;
}

bool BackendSupervisor::given_up() const {
    return shared_->supervision.state() == BackendSupervision::State::down;
}

std::expected<void, std::string> BackendSupervisor::request_restart() {
    return shared_->supervision.request_restart();
}

void BackendSupervisor::stand_down() {
    shared_->supervision.stand_down();
}

bool BackendSupervisor::watching() const {
    return shared_->supervision.watching();
}

void BackendSupervisor::stop(const ShutdownSettings& settings) {
    // Comes first so that a restart waiting in its pause is dropped, instead of filling the slot
    // again after the stop has emptied it.
    stand_down();
    stop_backend(shared_->process, settings);
}

}  // namespace ordovan::main
