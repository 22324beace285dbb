#include "shell/qt/process_end.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/log_file.h"

namespace ordovan::shell::qt {

namespace {

struct Ending {
    int code = 0;
    std::function<void()> last;
    std::atomic<bool> armed{false};
    std::atomic<bool> finishing{false};
};

Ending& ending() {
    static Ending* const instance = new Ending();  // never destroyed: threads may still use it
    return *instance;
}

[[noreturn]] void finish() {
    Ending& state = ending();
    if (state.finishing.exchange(true)) {
        // The other path is ending the process.
        while (true)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (state.last) state.last();
    platform::finish_log_files();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(state.code);
}

}  // namespace

void arm_process_end(int code, std::function<void()> last, std::chrono::milliseconds bound) {
    Ending& state = ending();
    if (state.armed.load()) return;
    state.code = code;
    state.last = std::move(last);
    state.armed.store(true);
    std::thread([bound] {
        std::this_thread::sleep_for(bound);
        finish();
    }).detach();
}

void end_process_as_armed() {
    if (ending().armed.load()) finish();
}

}  // namespace ordovan::shell::qt
