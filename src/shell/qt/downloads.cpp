#include "shell/qt/downloads.h"

#include <QPointer>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QWebEngineDownloadRequest>
#include <QWebEngineView>

#include <optional>
#include <string>
#include <utility>

#include "platform/paths.h"
#include "shell/downloads/download.h"
#include "shell/events.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/shell_window.h"
#include "shell/qt/system_opener.h"
#include "shell/qt/tray_icon.h"

namespace ordovan::shell::qt {

namespace {

// Qt WebEngine writes into "<target>.download" and renames it to the target once complete.
constexpr std::string_view engine_partial_suffix = ".download";

std::filesystem::path download_folder() {
    return platform::path_from_utf8(
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString());
}

// The engine gives 0 as well as -1 for a size nobody announced (no Content-Length, or a
// compressed answer, whose length is not the file's); a complete file has the size it has.
downloads::Bytes bytes_of(const QWebEngineDownloadRequest& request) {
    const qint64 received = request.receivedBytes();
    const qint64 total = request.totalBytes();
    if (request.state() == QWebEngineDownloadRequest::DownloadCompleted) {
        return {.received = received, .total = received};
    }
    return {.received = received,
            .total = total > 0 ? std::optional<std::int64_t>(total) : std::nullopt};
}

ShellWindow* window_of(QWebEnginePage* page) {
    QWebEngineView* view = page != nullptr ? QWebEngineView::forPage(page) : nullptr;
    return view != nullptr ? qobject_cast<ShellWindow*>(view->window()) : nullptr;
}

// Opens the folder of the message shown last when the user clicks it; a child of the icon.
class NoticeClicks : public QObject {
    Q_OBJECT
public:
    explicit NoticeClicks(QSystemTrayIcon& tray) : QObject(&tray) {
        connect(&tray, &QSystemTrayIcon::messageClicked, this, [this] {
            if (!folder_.empty()) (void)show_folder(folder_);
        });
    }
    void set_folder(std::filesystem::path folder) { folder_ = std::move(folder); }

private:
    std::filesystem::path folder_;
};

void show_notice(const TrayIcon& tray_icon, const downloads::Notice& notice) {
    QSystemTrayIcon* tray = tray_icon.icon();
    if (tray == nullptr) return;
    auto* clicks = tray->findChild<NoticeClicks*>(QString(), Qt::FindDirectChildrenOnly);
    if (clicks == nullptr) clicks = new NoticeClicks(*tray);
    clicks->set_folder(notice.folder);
    tray->showMessage(QString::fromStdString(notice.title), QString::fromStdString(notice.text));
}

void carry_out(const TrayIcon& tray, ShellWindow* window, const downloads::Report& report) {
    if (report.event && window != nullptr) window->notify(download_event, *report.event);
    if (report.notice) show_notice(tray, *report.notice);
}

// Follows one download; a child of its request, so that what the engine leaves of a download
// that never ends goes with it.
class DownloadWatch : public QObject {
public:
    DownloadWatch(const TrayIcon& tray, QWebEngineDownloadRequest& request,
                  downloads::Download download, ShellWindow* window)
        : QObject(&request),
          tray_(tray),
          request_(request),
          download_(std::move(download)),
          window_(window) {
        // The engine tells of the bytes before it takes in the size announced with them: the
        // counts are read once it has taken in both.
        connect(
            &request, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            [this] { report(download_.progressed(bytes_of(request_), downloads::Clock::now())); },
            Qt::QueuedConnection);
        connect(&request, &QWebEngineDownloadRequest::stateChanged, this,
                [this](QWebEngineDownloadRequest::DownloadState state) { changed(state); });
    }

private:
    void changed(QWebEngineDownloadRequest::DownloadState state) {
        const downloads::Bytes bytes = bytes_of(request_);
        switch (state) {
            case QWebEngineDownloadRequest::DownloadCompleted:
                report(download_.completed(bytes));
                break;
            case QWebEngineDownloadRequest::DownloadInterrupted:
                report(download_.failed(request_.interruptReasonString().toStdString(), bytes));
                break;
            case QWebEngineDownloadRequest::DownloadCancelled:
                report(download_.cancelled(bytes));
                break;
            default:
                break;
        }
    }

    void report(const downloads::Report& report) { carry_out(tray_, window_.data(), report); }

    const TrayIcon& tray_;
    QWebEngineDownloadRequest& request_;
    downloads::Download download_;
    QPointer<ShellWindow> window_;
};

}  // namespace

void save_download(QWebEngineDownloadRequest& request, const DownloadTexts& texts,
                   const TrayIcon& tray) {
    ShellWindow* window = window_of(request.page());
    auto download = downloads::Download::start(
        {.id = request.id(),
         .folder = download_folder(),
         .suggested_name = request.suggestedFileName().toStdString(),
         .window_label = window != nullptr ? window->label() : std::string(),
         .writer_suffix = std::string(engine_partial_suffix)},
        texts);
    if (!download) {
        carry_out(tray, window, download.error());
        request.cancel();
        return;
    }
    const std::filesystem::path& temporary = download->temporary_file();
    request.setDownloadDirectory(path_text(temporary.parent_path()));
    request.setDownloadFileName(path_text(temporary.filename()));
    new DownloadWatch(tray, request, std::move(*download), window);
    request.accept();
}

}  // namespace ordovan::shell::qt

#include "downloads.moc"
