#include "shell/qt/page_bridge.h"

namespace ordovan::shell::qt {

PageBridge::PageBridge(InvokeHandler on_invoke, GrantedOrigin granted_origin, QObject* parent)
    : QObject(parent),
      on_invoke_(std::move(on_invoke)),
      granted_origin_(std::move(granted_origin)) {}

void PageBridge::invoke(const QString& call_id, const QString& command,
                        const QString& arguments_json) {
    on_invoke_(CallTarget::command, call_id, command, arguments_json);
}

void PageBridge::call(const QString& call_id, const QString& method,
                      const QString& arguments_json) {
    on_invoke_(CallTarget::page_interface, call_id, method, arguments_json);
}

void PageBridge::pageReady() {
    const QString origin = granted_origin_();
    if (origin.isEmpty()) return;
    page_ready_ = true;
    // Events kept for a page of another origin, which the window has left since, are dropped.
    for (const KeptEvent& event : std::exchange(kept_events_, {})) {
        if (event.origin == origin) emit eventEmitted(event.name, event.payload_json);
    }
}

void PageBridge::deliver(const QString& name, const QString& payload_json) {
    // Events sent before the window's first page listens (the launcher starts before the
    // splash page has loaded) are kept for it; a page that never listens does not make them
    // pile up without end.
    constexpr std::size_t kept_at_most = 256;
    const QString origin = granted_origin_();
    if (origin.isEmpty()) return;
    if (page_ready_) {
        emit eventEmitted(name, payload_json);
    } else if (kept_events_.size() < kept_at_most) {
        kept_events_.push_back({origin, name, payload_json});
    }
}

}  // namespace ordovan::shell::qt
