#include "commands/answer_order.h"

#include <utility>

namespace ordovan::commands {

std::uint64_t AnswerOrder::take(std::string_view window_label) {
    std::lock_guard guard(lock_);
    auto found = windows_.find(window_label);
    if (found == windows_.end()) found = windows_.emplace(window_label, Window{}).first;
    return found->second.next_ticket++;
}

void AnswerOrder::deliver(std::string_view window_label, std::uint64_t ticket,
                          std::function<void()> answer) {
    std::unique_lock guard(lock_);
    Window& window = windows_.find(window_label)->second;
    window.waiting.emplace(ticket, std::move(answer));
    // One thread at a time gives a window's answers, so they leave in order; the others only
    // leave theirs waiting.
    if (window.answering) return;
    window.answering = true;
    for (auto next = window.waiting.find(window.next_answer); next != window.waiting.end();
         next = window.waiting.find(window.next_answer)) {
        std::function<void()> ready = std::move(next->second);
        window.waiting.erase(next);
        ++window.next_answer;
        guard.unlock();
        try {
            ready();
        } catch (...) {
            // An answer that cannot be sent is lost alone; the ones after it still leave.
        }
        guard.lock();
    }
    window.answering = false;
}

}  // namespace ordovan::commands
