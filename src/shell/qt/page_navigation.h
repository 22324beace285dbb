// A page's navigations and new windows as the shell allows them (see shell/navigation.h): the
// web view asks, the policy answers, the backend's port is checked before a page that gets the
// command channel, and links that leave the interface go to the system.
#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include "shell/navigation.h"

class QWebEngineNewWindowRequest;

namespace ordovan::shell::qt {

class WindowHost;
class ShellPage;

// The parts of an address the policy looks at.
PageAddress page_address(const QUrl& url);

// Whether the page may go to `url`; carries out what a refusal asks for.
bool accept_navigation(WindowHost& host, ShellPage& page, const QUrl& url,
                       QWebEnginePage::NavigationType type, bool main_frame);

// `window.open` and `target=_blank`: a window of the shell for the backend's pages, the system
// for the rest of the web and mail, nothing otherwise.
void open_new_window(WindowHost& host, ShellPage& opener, QWebEngineNewWindowRequest& request);

}  // namespace ordovan::shell::qt
