#include "shell/qt/termination_watch.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <expected>

#include "platform/termination_requests.h"

#ifdef _WIN32
#include <QAbstractNativeEventFilter>

#include <windows.h>
#else
#include <QSocketNotifier>
#endif

namespace ordovan::shell::qt {

#ifdef _WIN32

namespace {

// The end of the session reaches every top-level window as WM_QUERYENDSESSION; the quit
// starts there, so that it is done, or nearly, when WM_ENDSESSION follows.
class SessionEndFilter : public QAbstractNativeEventFilter {
public:
    explicit SessionEndFilter(std::function<void()> requested) : requested_(std::move(requested)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_QUERYENDSESSION || started_) return false;
        started_ = true;
        requested_();
        // The session may end: this process agrees.
        *result = TRUE;
        return true;
    }

private:
    std::function<void()> requested_;
    bool started_ = false;
};

}  // namespace

std::expected<void, std::string> watch_termination_requests(std::function<void()> requested,
                                                            QObject* parent) {
    QCoreApplication::instance()->installNativeEventFilter(new SessionEndFilter(requested));
    platform::route_console_control_events([parent, requested] {
        QMetaObject::invokeMethod(parent, requested, Qt::QueuedConnection);
    });
    return {};
}

#else

std::expected<void, std::string> watch_termination_requests(std::function<void()> requested,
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
