#include "shell/qt/qt_messages.h"

#include <QString>
#include <QtGlobal>

#include "platform/diagnostics.h"
#include "platform/log_file.h"
#include "shell/engine_environment.h"

namespace ordovan::shell::qt {

namespace {

QtMessageHandler printing_handler = nullptr;

// Qt's messages (a page's console lines among them) leave as the shell's own lines do: one
// printable line each, with the token masked, on standard error and in the log.
void copy_and_print(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (expected_engine_message(message.toStdString())) return;
    const std::string line = qFormatLogMessage(type, context, message).toStdString();
    if (type != QtFatalMsg) return platform::write_line(platform::Stream::error, line);
    // A fatal message ends the process in Qt's handler: the log first writes what it holds.
    platform::copy_line(line);
    platform::finish_log_files();
    printing_handler(type, context, message);
}

}  // namespace

void copy_qt_messages_to_log() {
    if (printing_handler != nullptr) return;
    printing_handler = qInstallMessageHandler(copy_and_print);
}

}  // namespace ordovan::shell::qt
