#include "shell/qt/blob_writes.h"

#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>

#include <algorithm>
#include <memory>

#include "shell/qt/qt_text.h"

namespace ordovan::shell::qt {

namespace {}  // namespace

void BlobWrites::start(QWebEnginePage& page, std::string_view address,
                       const std::filesystem::path& file, std::uint64_t limit, Done done) {
    const QString blob = to_qstring(address);
    // Writes of pages that went before the engine asked are dropped.
    std::erase_if(pending_, [](const auto& entry) { return entry.second.page.isNull(); });
    pending_.emplace(blob, Pending{&page, file, limit, std::move(done)});
    page.download(QUrl(blob), path_text(file.filename()));
}

bool BlobWrites::take(QWebEngineDownloadRequest& request) {
    const auto [first, last] = pending_.equal_range(request.url().toString());
    auto found = std::find_if(
        first, last, [&](const auto& entry) { return entry.second.page == request.page(); });
    if (found == last) return false;
    auto pending = std::make_shared<Pending>(std::move(found->second));
    pending_.erase(found);
    if (request.totalBytes() > static_cast<qint64>(pending->limit)) {
        request.cancel();
        pending->done(std::unexpected(BlobFailure{BlobFailure::Kind::too_large, {}}));
        return true;
    }
    request.setDownloadDirectory(path_text(pending->file.parent_path()));
    request.setDownloadFileName(path_text(pending->file.filename()));
    connect(&request, &QWebEngineDownloadRequest::isFinishedChanged, this, [&request, pending] {
        // Once: what is taken out leaves nothing to run.
        if (!request.isFinished() || !pending->done) return;
        const Done done = std::exchange(pending->done, {});
        if (request.state() != QWebEngineDownloadRequest::DownloadCompleted) {
            return done(std::unexpected(BlobFailure{
                BlobFailure::Kind::failed, request.interruptReasonString().toStdString()}));
        }
        done({});
    });
    request.accept();
    return true;
}

}  // namespace ordovan::shell::qt
