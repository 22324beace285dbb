#include "shell/qt/blob_writes.h"

#include <QDir>
#include <QThreadPool>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>

#include <algorithm>

#include <fmt/format.h>

#include "platform/paths.h"

namespace ordovan::shell::qt {

namespace {

const QString written_name = QStringLiteral("bytes");

}  // namespace

void BlobWrites::start(QWebEnginePage& page, page_api::BlobWrite write, Reply reply) {
    const QString address = QString::fromStdString(write.address);
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) {
        return reply.reject(page_api::write_failure(
            write.target,
            "no private folder for the bytes: " + folder->errorString().toStdString()));
    }
    // Writes of pages that went before the engine asked are dropped with their folders.
    std::erase_if(pending_, [](const auto& entry) { return entry.second.page.isNull(); });
    pending_.emplace(address,
                     Pending{&page, std::move(write), std::move(reply), std::move(folder)});
    page.download(QUrl(address), written_name);
}

bool BlobWrites::take(QWebEngineDownloadRequest& request) {
    const auto [first, last] = pending_.equal_range(request.url().toString());
    auto found = std::find_if(
        first, last, [&](const auto& entry) { return entry.second.page == request.page(); });
    if (found == last) return false;
    Pending pending = std::move(found->second);
    pending_.erase(found);
    if (request.totalBytes() > static_cast<qint64>(page_api::blob_write_limit)) {
        request.cancel();
        pending.reply.reject(page_api::write_failure(
            pending.write.target, fmt::format("the data is larger than the limit of {} bytes",
                                              page_api::blob_write_limit)));
        return true;
    }
    request.setDownloadDirectory(pending.folder->path());
    request.setDownloadFileName(written_name);
    auto shared = std::make_shared<Pending>(std::move(pending));
    connect(&request, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, &request, shared] {
                // Once: what is moved out has no folder left.
                if (request.isFinished() && shared->folder) finish(request, std::move(*shared));
            });
    request.accept();
    return true;
}

void BlobWrites::finish(QWebEngineDownloadRequest& request, Pending pending) {
    if (request.state() != QWebEngineDownloadRequest::DownloadCompleted) {
        return pending.reply.reject(page_api::write_failure(
            pending.write.target, request.interruptReasonString().toStdString()));
    }
    const auto written =
        platform::path_from_utf8(QDir(pending.folder->path()).filePath(written_name).toStdString());
    // The copy may take a while on a slow disk: off the UI thread, with its folder.
    QThreadPool::globalInstance()->start(
        [pending = std::make_shared<Pending>(std::move(pending)), written] {
            auto outcome = page_api::finish_blob_write(written, pending->write.target);
            if (outcome) {
                pending->reply.resolve(*outcome);
            } else {
                pending->reply.reject(outcome.error());
            }
        });
}

}  // namespace ordovan::shell::qt
