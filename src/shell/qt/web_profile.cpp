#include "shell/qt/web_profile.h"

#include <QDir>
#include <QFile>
#include <QWebEngineProfile>

#include "shell/qt/backend_request_gate.h"
#include "shell/qt/embedded_scheme.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/spelling.h"
#include "shell/web_profile_data.h"

namespace ordovan::shell::qt {

namespace {

// Qt's own folder for a named profile (<data>/<organisation>/<application>/QtWebEngine/<name>),
// emptied of the preferences file the engine writes there, and removed with its parents as far
// as they are empty: a profile with a folder of its own never uses it.
void remove_default_profile_folder(const QString& default_path, const QString& own_path) {
    const QDir default_folder(default_path);
    if (!default_folder.exists() ||
        default_folder.absolutePath() == QDir(own_path).absolutePath()) {
        return;
    }
    QFile::remove(default_folder.filePath(QStringLiteral("user_prefs.json")));
    QDir parent = default_folder;
    for (int level = 0; level < 4 && parent.rmdir(parent.absolutePath()); ++level)
        parent.cdUp();
}

// With a folder the profile keeps pages' storage, IndexedDB and cookies there between runs;
// without one it keeps nothing.
//
// Its HTTP cache holds nothing: a cache in memory of a single byte, from which every answer is
// evicted once it has arrived. Whatever answered on the backend's port could otherwise leave
// bytes there that a later load of a granted page would take without asking the backend. The
// engine's way to empty a cache (also what it does when told to keep none) rebuilds its network
// context when done: the engine runs its network service inside the program, and documents
// already shown, or loading, keep the old context's loaders, so every fetch of those pages
// fails until they load again. The backend is local, so the pages' files come back at loopback
// speed.
std::unique_ptr<QWebEngineProfile> web_profile(const std::filesystem::path& folder,
                                               QString& default_path) {
    std::unique_ptr<QWebEngineProfile> profile;
    if (folder.empty()) {
        profile = std::make_unique<QWebEngineProfile>();
    } else {
        remove_kept_network_data(folder);
        profile = std::make_unique<QWebEngineProfile>(QStringLiteral("ordovan"));
        const QString path = path_text(folder);
        default_path = profile->persistentStoragePath();
        profile->setPersistentStoragePath(path);
        remove_default_profile_folder(default_path, path);
        profile->setCachePath(path);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setHttpCacheMaximumSize(1);
    return profile;
}

}  // namespace

WebProfile::WebProfile(const AppDefinition& definition, const PageAddress& backend_address)
    : profile_(web_profile(definition.web_data_folder, default_path_)) {
    const QByteArray scheme(embedded_scheme.data(), static_cast<qsizetype>(embedded_scheme.size()));
    profile_->installUrlSchemeHandler(
        scheme,
        new EmbeddedSchemeHandler(definition.fallback_page, definition.prepare_embedded_page,
                                  definition.file_handoff, profile_.get()));
    if (definition.handlers.backend_answers) {
        profile_->setUrlRequestInterceptor(new BackendRequestGate(
            backend_address, definition.handlers.backend_answers, profile_.get()));
    }
    enable_spelling(*profile_, definition.spelling_language);
}

WebProfile::~WebProfile() {
    const QString own_path = profile_->persistentStoragePath();
    profile_.reset();
    // The engine may have written its preferences there again after the profile was made.
    if (!default_path_.isEmpty()) remove_default_profile_folder(default_path_, own_path);
}

void WebProfile::clear_http_cache() {
    profile_->clearHttpCache();
}

}  // namespace ordovan::shell::qt
