// Runs window work on the UI thread: at once when already there, otherwise by waiting for the
// UI thread to run it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <type_traits>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "shell/refusals.h"

namespace ordovan::shell::qt {

template <typename Work>
auto on_ui_thread(Work&& work) -> std::invoke_result_t<Work> {
    using Result = std::invoke_result_t<Work>;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) return work();
    if constexpr (std::is_constructible_v<Result, std::unexpected<std::string>>) {
        if (QCoreApplication::closingDown()) {
            return std::unexpected(refusal::shell_closing());
        }
    }
    std::optional<Result> result;
    QMetaObject::invokeMethod(
        app, [&] { result.emplace(work()); }, Qt::BlockingQueuedConnection);
    if (!result) {
        // The application ended (a quit) before it ran the work.
        if constexpr (std::is_constructible_v<Result, std::unexpected<std::string>>) {
            return std::unexpected(refusal::shell_closing());
        } else {
            return Result{};
        }
    }
    return std::move(*result);
}

}  // namespace ordovan::shell::qt
