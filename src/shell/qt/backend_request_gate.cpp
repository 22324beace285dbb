#include "shell/qt/backend_request_gate.h"

#include "platform/diagnostics.h"
#include "shell/qt/page_navigation.h"

namespace ordovan::shell::qt {

BackendRequestGate::BackendRequestGate(PageAddress backend, std::function<bool()> backend_answers,
                                       QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent),
      backend_(std::move(backend)),
      backend_answers_(std::move(backend_answers)) {}

void BackendRequestGate::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!reaches_backend_port(page_address(info.requestUrl()), backend_)) return;
    const bool answers = backend_answers_();
    if (!answers && !holding_) {
        platform::print_out(
            "[Security] Requêtes des pages vers le port {} retenues : le serveur "
            "local ne répond pas",
            backend_.port);
    }
    holding_ = !answers;
    if (!answers) info.block(true);
}

}  // namespace ordovan::shell::qt
