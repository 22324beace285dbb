// What the backend thread shares with the rest of the shell once the backend runs: whether it is
// up, that the shell stops it itself from now on, and a user's request to start it again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>

namespace ordovan::main {

// Sent to every window when the backend ends by itself ({state: "ended", code}) and when it
// answers again ({state: "ready"}).
inline constexpr std::string_view backend_event = "ordovan://backend";

class BackendSupervision {
public:
    enum class State { starting, up, restarting, down };

    void set_state(State state);
    State state() const;

    // Requests to the backend fail at once, with the reason, while it is known not to answer.
    std::expected<void, std::string> available() const;

    // The shell stops the backend itself from now on (a quit, a relaunch): its end is no crash.
    // The thread that keeps the backend up leaves soon after; `watching` says when it has.
    void stand_down();
    bool standing_down() const;

    // The backend thread starts and ends its watch; it does not start once the supervision
    // stood down.
    bool start_watching();
    void stop_watching();
    bool watching() const;

    // The user asks for the backend again, once it has been given up on.
    std::expected<void, std::string> request_restart();
    // Waits until the user asks for the backend again (true), or the supervision stands down.
    bool wait_for_restart_request();
    // Waits for `pause`; false when the supervision stood down meanwhile.
    bool pause(std::chrono::milliseconds pause);

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    State state_ = State::starting;
    bool standing_down_ = false;
    bool watching_ = false;
    bool restart_requested_ = false;
};

}  // namespace ordovan::main
