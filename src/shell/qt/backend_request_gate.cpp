/*
 * Blocks requests to the backend's port while the callback says that the backend does not answer,
 * and asks it anew at each such request.
 */
#include "shell/qt/backend_request_gate.h"

#include "shell/qt/page_navigation.h"
#include "shell/reports.h"

namespace ordovan::shell::qt {

BackendRequestGate::BackendRequestGate(PageAddress backend, std::function<bool()> backend_answers,
                                       QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent),
      backend_(std::move(backend)),
      backend_answers_(std::move(backend_answers)) {}

void BackendRequestGate::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!reaches_backend_port(page_address(info.requestUrl()), backend_)) return;
    const bool answers = backend_answers_();
    // Only the change from passing to holding is reported; an answer clears holding_, so the next
    // outage gets its own line.
    if (!answers && !holding_) {
        report::backend_requests_held(backend_.port);
    }
    holding_ = !answers;
    if (!answers) info.block(true);
}

}  // namespace ordovan::shell::qt
