// Serves the pages compiled into the program on the embedded scheme, and the bytes of files
// read for a page, each at its own address, to that page alone.
#pragma once

#include <QWebEngineUrlSchemeHandler>

#include <memory>

#include "shell/file_handoff.h"
#include "shell/handlers.h"

namespace ordovan::shell::qt {

class EmbeddedSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    EmbeddedSchemeHandler(std::string fallback_page, EmbeddedPagePreparer prepare,
                          std::shared_ptr<FileHandoff> handoff, QObject* parent);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    void serve_page(QWebEngineUrlRequestJob* job);
    void serve_handed_file(QWebEngineUrlRequestJob* job);

    std::string fallback_page_;
    EmbeddedPagePreparer prepare_;
    std::shared_ptr<FileHandoff> handoff_;
};

}  // namespace ordovan::shell::qt
