// Serves the pages compiled into the program on the embedded scheme.
#pragma once

#include <QWebEngineUrlSchemeHandler>

#include "shell/handlers.h"

namespace ordovan::shell::qt {

class EmbeddedSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    EmbeddedSchemeHandler(std::string fallback_page, EmbeddedPagePreparer prepare,
                          QObject* parent);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    std::string fallback_page_;
    EmbeddedPagePreparer prepare_;
};

}  // namespace ordovan::shell::qt
