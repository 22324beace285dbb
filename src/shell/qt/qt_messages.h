// Qt's own messages (warnings and the like) also go to the shell's log.
#pragma once

namespace ordovan::shell::qt {

// Qt goes on printing its messages as before; each is also copied to the log, as printed.
void copy_qt_messages_to_log();

}  // namespace ordovan::shell::qt
