// Holds back every request of every page to the backend's port while the backend is not known
// to answer: whoever takes the port meanwhile is sent nothing, so nothing it could answer reaches
// a page, a cache or a service worker.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include <functional>

#include "shell/navigation.h"

namespace ordovan::shell::qt {

class BackendRequestGate : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    BackendRequestGate(PageAddress backend, std::function<bool()> backend_answers, QObject* parent);

    // Qt 6 calls it on the UI thread, for the requests of every page of the profile.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    PageAddress backend_;
    std::function<bool()> backend_answers_;
    // Requests are being held back: one line says so when the first is.
    bool holding_ = false;
};

}  // namespace ordovan::shell::qt
