#include "shell/qt/termination_watch.h"

#include <QMetaObject>

#include <expected>

#include "platform/termination_requests.h"

#ifdef _WIN32
#include "shell/qt/session_end.h"
#else
#include <QSocketNotifier>
#endif

namespace ordovan::shell::qt {

#ifdef _WIN32

std::expected<void, std::string> watch_termination_requests(std::function<void()> requested,
                                                            const std::string& session_ending,
                                                            QObject* parent) {
    auto queued = [parent, requested] {
        QMetaObject::invokeMethod(parent, requested, Qt::QueuedConnection);
    };
    watch_session_end(queued, session_ending);
    // Ctrl+C and the like, when started from a console; log-off and shutdown never come this
    // way to a program with windows.
    platform::route_console_control_events(queued);
    return {};
}

#else

std::expected<void, std::string> watch_termination_requests(std::function<void()> requested,
                                                            const std::string& /*session_ending*/,
                                                            QObject* parent) {
    auto descriptor = platform::route_termination_signals();
    if (!descriptor) return std::unexpected(descriptor.error());
    auto* notifier = new QSocketNotifier(*descriptor, QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent,
                     [descriptor = *descriptor, requested] {
                         platform::drain_termination_requests(descriptor);
                         requested();
                     });
    return {};
}

#endif

}  // namespace ordovan::shell::qt
