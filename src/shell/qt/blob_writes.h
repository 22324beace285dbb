// fs.writeFile with many bytes: the page makes them a blob and hands over its address; the web
// engine's own loader writes the blob to a private file, whose bytes then go into the target.
// Nothing crosses the channel but the address.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "shell/handlers.h"
#include "shell/page_api/file_system.h"

class QWebEngineDownloadRequest;
class QWebEnginePage;

namespace ordovan::shell::qt {

class BlobWrites : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks the page's engine for the blob; the reply comes once the target is written.
    void start(QWebEnginePage& page, page_api::BlobWrite write, Reply reply);

    // A download the engine starts: true when it is one of these writes, now under way.
    bool take(QWebEngineDownloadRequest& request);

private:
    struct Pending {
        QPointer<QWebEnginePage> page;
        page_api::BlobWrite write;
        Reply reply;
        std::unique_ptr<QTemporaryDir> folder;
    };

    void finish(QWebEngineDownloadRequest& request, Pending pending);

    std::multimap<QString, Pending> pending_;
};

}  // namespace ordovan::shell::qt
