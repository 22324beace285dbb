#include "shell/qt/qt_messages.h"

#include <QString>
#include <QtGlobal>

#include "platform/diagnostics.h"
#include "platform/log_file.h"
#include "shell/qt/engine_environment.h"

namespace ordovan::shell::qt {

namespace {

QtMessageHandler printing_handler = nullptr;

void copy_and_print(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (expected_engine_message(message)) return;
    platform::copy_line(qFormatLogMessage(type, context, message).toStdString());
    // A fatal message ends the process in the handler: the log first writes what it holds.
    if (type == QtFatalMsg) platform::finish_log_files();
    printing_handler(type, context, message);
}

}  // namespace

void copy_qt_messages_to_log() {
    if (printing_handler != nullptr) return;
    printing_handler = qInstallMessageHandler(copy_and_print);
}

}  // namespace ordovan::shell::qt
