// Keeps the answers of a window's immediate commands in the order the window called them,
// also when one of them finishes on another thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace ordovan::commands {

class AnswerOrder {
public:
    // The call's place in its window's order, taken when the call arrives.
    std::uint64_t take(std::string_view window_label);

    // Gives this answer once every earlier call of the window has been answered, and then the
    // later ones that were waiting for it. Answers run on the thread that frees them.
    void deliver(std::string_view window_label, std::uint64_t ticket, std::function<void()> answer);

private:
    struct Window {
        std::uint64_t next_ticket = 0;
        std::uint64_t next_answer = 0;
        std::map<std::uint64_t, std::function<void()>> waiting;
        bool answering = false;  // a thread is giving this window's answers now
    };

    std::mutex lock_;
    // A handful of window labels; map nodes keep their address while a thread answers.
    std::map<std::string, Window, std::less<>> windows_;
};

}  // namespace ordovan::commands
