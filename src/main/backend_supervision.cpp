#include "main/backend_supervision.h"

namespace ordovan::main {

void BackendSupervision::set_state(State state) {
    std::scoped_lock lock(lock_);
    state_ = state;
}

BackendSupervision::State BackendSupervision::state() const {
    std::scoped_lock lock(lock_);
    return state_;
}

std::expected<void, std::string> BackendSupervision::available() const {
    switch (state()) {
        case State::restarting:
            return std::unexpected(std::string("Le serveur local redémarre après un arrêt"));
        case State::down:
            return std::unexpected(std::string("Le serveur local est arrêté"));
        default:
            return {};
    }
}

void BackendSupervision::stand_down() {
    {
        std::scoped_lock lock(lock_);
        standing_down_ = true;
    }
    changed_.notify_all();
}

bool BackendSupervision::standing_down() const {
    std::scoped_lock lock(lock_);
    return standing_down_;
}

bool BackendSupervision::start_watching() {
    std::scoped_lock lock(lock_);
    if (standing_down_) return false;
    watching_ = true;
    state_ = State::up;
    return true;
}

void BackendSupervision::stop_watching() {
    std::scoped_lock lock(lock_);
    watching_ = false;
}

bool BackendSupervision::watching() const {
    std::scoped_lock lock(lock_);
    return watching_;
}

std::expected<void, std::string> BackendSupervision::request_restart() {
    {
        std::scoped_lock lock(lock_);
        if (standing_down_) return std::unexpected(std::string("Ordovan se ferme"));
        if (state_ != State::down) {
            return std::unexpected(std::string("Le serveur local n'est pas arrêté"));
        }
        restart_requested_ = true;
    }
    changed_.notify_all();
    return {};
}

bool BackendSupervision::wait_for_restart_request() {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return restart_requested_ || standing_down_; });
    const bool requested = restart_requested_ && !standing_down_;
    restart_requested_ = false;
    return requested;
}

bool BackendSupervision::pause(std::chrono::milliseconds pause) {
    std::unique_lock lock(lock_);
    return !changed_.wait_for(lock, pause, [this] { return standing_down_; });
}

}  // namespace ordovan::main
