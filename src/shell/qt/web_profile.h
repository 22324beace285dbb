// The one web profile of every window: where pages keep their data, and what the engine keeps
// of what servers answered (nothing), with the embedded scheme's handler, the gate of the
// backend's port and the spelling dictionary.
#pragma once

#include <QString>

#include <memory>

#include "shell/handlers.h"
#include "shell/navigation.h"

class QWebEngineProfile;

namespace ordovan::shell::qt {

class WebProfile {
public:
    WebProfile(const AppDefinition& definition, const PageAddress& backend_address);
    // The pages that use the profile are gone by then.
    ~WebProfile();
    WebProfile(const WebProfile&) = delete;
    WebProfile& operator=(const WebProfile&) = delete;

    QWebEngineProfile* engine() const { return profile_.get(); }
    // The HTTP cache and the memory cache of every page's process; the engine rebuilds its
    // network once done.
    void clear_http_cache();

private:
    // Where Qt would have kept the profile; emptied once the profile has its own folder.
    QString default_path_;
    std::unique_ptr<QWebEngineProfile> profile_;
};

}  // namespace ordovan::shell::qt
