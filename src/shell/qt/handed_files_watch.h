// Binds the addresses of files read for a page to the document that asked: the page's own
// request watcher lets a fetch of such an address through only from that document, and a new
// document in the window ends the old one's bytes. (The engine's scheme handler learns only the
// origin of a fetch; a page's request watcher sees every request of that page, the embedded
// scheme's included.)
#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include <memory>

#include "shell/file_handoff.h"

class QWebEnginePage;

namespace ordovan::shell::qt {

class HandedFilesWatch : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // Watches the page for as long as it lives (it becomes the page's child).
    HandedFilesWatch(QWebEnginePage& page, std::shared_ptr<FileHandoff> handoff);
    ~HandedFilesWatch() override;

    // The document the page shows now: 0, never a document's, for a page not watched.
    static DocumentId document_of(const QWebEnginePage& page);

    // Qt 6 calls it on the UI thread, where the document changes too.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    std::shared_ptr<FileHandoff> handoff_;
    DocumentId document_;
};

}  // namespace ordovan::shell::qt
