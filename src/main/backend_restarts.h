// After the hand-over the backend is kept up: when it ends by itself, the pages hear of it and it
// is started again the way start-up started it, with a back-off and at most three times in five
// minutes; after that the main window says it stopped and offers to start it again.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "main/backend_supervision.h"
#include "shell/shell.h"

namespace ordovan::main {

// The backend as keeping it up sees it.
class RestartableBackend {
public:
    virtual ~RestartableBackend() = default;
    // Returns once the backend ends without the shell asking: its exit code, or nothing in it
    // when that cannot be told; nothing at all when the supervision stands down first.
    virtual std::optional<std::optional<int>> wait_for_own_end() = 0;
    // Starts it again as start-up did, without a splash to tell; on failure nothing of it is
    // left running.
    virtual std::expected<void, std::string> start_again() = 0;
};

// The time the restarts are counted and paced by.
class RestartClock {
public:
    virtual ~RestartClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // Waits for `pause`; false when the supervision stood down meanwhile.
    virtual bool pause(std::chrono::milliseconds pause) = 0;
};

// What the main window's notice is made of once the backend is given up on.
struct StoppedNotice {
    std::string edition_id;
    std::string language;
};

// Keeps the backend up until the shell stops it itself (the supervision stands down); returns at
// once when it stood down already.
void keep_backend_up(shell::Shell& shell, BackendSupervision& supervision,
                     RestartableBackend& backend, RestartClock& clock, const StoppedNotice& notice);

}  // namespace ordovan::main
