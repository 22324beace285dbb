// The one way work reaches the UI thread, where every window, page and Qt object of the shell
// lives. Each hop is named where it is made:
//   UiThread::post(work)  queues the work and returns at once; it never waits.
//   UiThread::call(work)  runs the work there and gives its result: at once on the UI thread,
//                         otherwise by waiting for the UI thread to run it.
// A wait cannot deadlock by accident: on the UI thread `call` never waits, and another thread
// waits only while the UI thread is to run its event loop (a `UiThread::Loop` is alive: from
// the application's start until its loop has ended); outside that, `call` answers "the shell is
// closing" at once. The UI thread itself never waits for another thread
// while the loop runs: commands that run elsewhere answer through `post`.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "shell/refusals.h"

namespace ordovan::shell::qt {

class UiThread {
public:
    // Alive from the application's start until its event loop has ended.
    class Loop {
    public:
        Loop() { running_ = true; }
        ~Loop() { running_ = false; }
        Loop(const Loop&) = delete;
        Loop& operator=(const Loop&) = delete;
    };

    static bool here() {
        const QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
    }

    static void post(std::function<void()> work) {
        if (QCoreApplication* app = QCoreApplication::instance(); app != nullptr) {
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
        }
    }

    // `Work` answers a std::expected with a std::string error, or a value that is empty when
    // the work could not run.
    template <typename Work>
    static auto call(Work&& work) -> std::invoke_result_t<Work> {
        using Result = std::invoke_result_t<Work>;
        if (here()) return work();
        if (!running_ || QCoreApplication::closingDown()) return closing<Result>();
        std::optional<Result> result;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { result.emplace(work()); },
            Qt::BlockingQueuedConnection);
        // The application ended (a quit) before it ran the work.
        if (!result) return closing<Result>();
        return std::move(*result);
    }

private:
    template <typename Result>
    static Result closing() {
        if constexpr (std::is_constructible_v<Result, std::unexpected<std::string>>) {
            return std::unexpected(refusal::shell_closing());
        } else {
            return Result{};
        }
    }

    static inline std::atomic<bool> running_ = false;
};

}  // namespace ordovan::shell::qt
