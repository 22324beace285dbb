// Bytes of a page's blob written to a file by the web engine's own loader: the page makes its
// bytes a blob and hands over only the blob's address.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>

#include "shell/shell.h"

class QWebEngineDownloadRequest;
class QWebEnginePage;

namespace ordovan::shell::qt {

class BlobWrites : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    using Done = std::function<void(std::expected<void, BlobFailure>)>;

    // Asks the page's engine for the blob; `done` runs once the file holds its bytes, or once
    // they could not be written.
    void start(QWebEnginePage& page, std::string_view address, const std::filesystem::path& file,
               std::uint64_t limit, Done done);

    // A download the engine starts: true when it is one of these writes, now under way.
    bool take(QWebEngineDownloadRequest& request);

private:
    struct Pending {
        QPointer<QWebEnginePage> page;
        std::filesystem::path file;
        std::uint64_t limit;
        Done done;
    };

    std::multimap<QString, Pending> pending_;
};

}  // namespace ordovan::shell::qt
