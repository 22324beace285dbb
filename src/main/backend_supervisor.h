// The backend's one owner for the run: it starts the backend on a thread of its own, hands the
// user over from the splash to the backend's interface, keeps the backend up, and stops it when
// the shell quits. What it calls never calls back.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "main/backend_launcher.h"
#include "main/backend_process.h"
#include "main/backend_shutdown.h"
#include "main/backend_supervision.h"
#include "platform/port_listeners.h"

namespace ordovan::main {

class BackendSupervisor {
public:
    // Starts the backend thread, once a run: the launch, then, once the main window has the
    // interface, the watch that keeps the backend up. Later calls do nothing.
    void start(LauncherSettings settings, BackendThreadInputs inputs);

    // The backend's process while it is recorded.
    BackendProcess& process() { return shared_->process; }

    // Whether requests may go to the backend: it is not known to be down or restarting, and the
    // recorded backend runs.
    bool answers() const;
    // The checks for the requests that carry the token or the user's data: they fail at once
    // while the backend is known not to answer, and go only to the recorded backend.
    platform::BackendChecks request_checks() const;
    // Once the backend is given up on, the main window offers to start it again.
    bool given_up() const;
    std::expected<void, std::string> request_restart();

    // The backend is the shell's to stop from now on: it is no longer started again when it
    // ends. The thread leaves its watch soon after; `watching` says when it has.
    void stand_down();
    bool watching() const;
    // Stands down, then stops the backend (see backend_shutdown.h).
    void stop(const ShutdownSettings& settings);

private:
    // Shared with the thread, which nobody waits for.
    struct Shared {
        BackendProcess process;
        BackendSupervision supervision;
    };

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    bool started_ = false;
};

}  // namespace ordovan::main
