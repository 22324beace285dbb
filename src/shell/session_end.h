// How the shell takes the end of the user's session on Windows (log-off, shutdown, restart).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace ordovan::shell {

// How long the end of the session waits for the shell's quit (the backend stopped, the
// settings and the pages' data written): a little under the five seconds after which Windows
// lists the program as keeping the session from ending.
inline constexpr std::chrono::milliseconds session_end_hold{4500};

// Of the hold, what the quit keeps for what comes after the backend's stop: the end of the
// event loop, the settings and the web engine writing the pages' data.
inline constexpr std::chrono::milliseconds session_end_reserve{1500};

// The end of the session as the process lives it. It begins when Windows says that the session
// ends (WM_ENDSESSION), not when it asks whether it may (WM_QUERYENDSESSION), which the user
// can still cancel. From then on the process has session_end_hold, and the backend's stop what
// is left of it before the reserve.
class SessionEnd {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit SessionEnd(Clock clock = std::chrono::steady_clock::now);

    // Safe from any thread; only the first call counts, and says so.
    bool begin();
    // Until when the session waits for the process; nothing before it has begun.
    std::optional<std::chrono::steady_clock::time_point> deadline() const;
    // What the backend's stop may still take: nothing before the end has begun, zero once
    // that time is spent.
    std::optional<std::chrono::milliseconds> time_for_stopping() const;

private:
    Clock clock_;
    // The clock's count when the end began; `not_begun` before.
    static constexpr std::chrono::steady_clock::rep not_begun =
        std::chrono::steady_clock::duration::min().count();
    std::atomic<std::chrono::steady_clock::rep> began_{not_begun};
};

// The process's own.
SessionEnd& session_end();

}  // namespace ordovan::shell
