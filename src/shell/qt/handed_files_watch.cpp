#include "shell/qt/handed_files_watch.h"

#include <QWebEnginePage>

#include "shell/qt/qt_text.h"
#include "shell/shell.h"

namespace ordovan::shell::qt {

HandedFilesWatch::HandedFilesWatch(QWebEnginePage& page, std::shared_ptr<FileHandoff> handoff)
    : QWebEngineUrlRequestInterceptor(&page),
      handoff_(std::move(handoff)),
      document_(handoff_->document_started()) {
    page.setUrlRequestInterceptor(this);
    // Every new document starts with a load (a change of the address within the document does
    // not); a load that ends without replacing the document ends its bytes all the same.
    connect(&page, &QWebEnginePage::loadStarted, this, [this] {
        handoff_->document_ended(document_);
        document_ = handoff_->document_started();
    });
}

HandedFilesWatch::~HandedFilesWatch() {
    handoff_->document_ended(document_);
}

DocumentId HandedFilesWatch::document_of(const QWebEnginePage& page) {
    const auto* watch = page.findChild<HandedFilesWatch*>(QString(), Qt::FindDirectChildrenOnly);
    return watch != nullptr ? watch->document_ : 0;
}

void HandedFilesWatch::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (url.scheme() != latin1(embedded_scheme) || url.host() != latin1(handed_files_host)) return;
    if (!handoff_->admit(url.path().mid(1).toStdString(), document_)) info.block(true);
}

}  // namespace ordovan::shell::qt
