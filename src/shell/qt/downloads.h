// Downloads that pages start, saved through the shell's download rules: the adapter gives the
// web engine the file to write and carries out what each step reports (the page's event, the
// notification-area message).
#pragma once

class QWebEngineDownloadRequest;

namespace ordovan::shell::qt {

class QtShell;

// Accepts the download into the user's download folder and follows it to its end.
void save_download(QtShell& shell, QWebEngineDownloadRequest& request);

}  // namespace ordovan::shell::qt
