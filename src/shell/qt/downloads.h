// Downloads that pages start, saved through the shell's download rules: the adapter gives the
// web engine the file to write and carries out what each step reports (the page's event, the
// notification-area message).
#pragma once

#include "shell/handlers.h"

class QWebEngineDownloadRequest;

namespace ordovan::shell::qt {

class TrayIcon;

// Accepts the download into the user's download folder and follows it to its end; its messages
// go to the notification area while `tray` shows its icon.
void save_download(QWebEngineDownloadRequest& request, const DownloadTexts& texts,
                   const TrayIcon& tray);

}  // namespace ordovan::shell::qt
