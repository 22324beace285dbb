#include "shell/qt/embedded_scheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>

#include <optional>

#include "shell/qt/qt_text.h"
#include "shell/qt/shell_window.h"
#include "shell/shell.h"

namespace ordovan::shell::qt {

namespace {

// The embedded pages live under this resource folder.
const QString pages_root = QStringLiteral(":/public/");

// A name of a file of the folder, or nothing for a name that would leave it.
std::optional<QString> resource_for(const QUrl& url) {
    const QString name = QDir::cleanPath(url.path()).remove(0, url.path().startsWith('/') ? 1 : 0);
    if (name.isEmpty() || name.startsWith(QStringLiteral(".."))) return std::nullopt;
    const QString path = pages_root + name;
    if (!QFile::exists(path) || QFileInfo(path).isDir()) return std::nullopt;
    return path;
}

}  // namespace

EmbeddedSchemeHandler::EmbeddedSchemeHandler(std::string fallback_page,
                                             EmbeddedPagePreparer prepare,
                                             std::shared_ptr<FileHandoff> handoff, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      fallback_page_(std::move(fallback_page)),
      prepare_(std::move(prepare)),
      handoff_(std::move(handoff)) {}

void EmbeddedSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestUrl().host() == latin1(handed_files_host)) return serve_handed_file(job);
    serve_page(job);
}

void EmbeddedSchemeHandler::serve_handed_file(QWebEngineUrlRequestJob* job) {
    const QString name = job->requestUrl().path().mid(1);
    auto bytes = handoff_->take(name.toStdString(), origin_of(job->initiator()).toStdString());
    if (!bytes) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    job->reply(QByteArrayLiteral("application/octet-stream"), buffer);
}

void EmbeddedSchemeHandler::serve_page(QWebEngineUrlRequestJob* job) {
    // The pages are the shell's own: loaded by the shell, or by an embedded page itself; no
    // other page may read them.
    if (job->requestUrl().host() != latin1(embedded_pages_host)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QUrl initiator = job->initiator();
    if (initiator.isValid() && !initiator.isEmpty() &&
        initiator.scheme() != latin1(embedded_scheme)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = resource_for(job->requestUrl())
                             .value_or(pages_root + QString::fromStdString(fallback_page_));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray body = file.readAll();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.inherits(QStringLiteral("text/html"))) {
        const std::string name = QFileInfo(path).fileName().toStdString();
        const std::string prepared =
            prepare_(name, job->requestUrl().query(QUrl::FullyEncoded).toStdString(),
                     std::string_view(body.constData(), static_cast<size_t>(body.size())));
        body = QByteArray(prepared.data(), static_cast<qsizetype>(prepared.size()));
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(body);
    job->reply(type.name().toUtf8(), buffer);
}

}  // namespace ordovan::shell::qt
