// What the web engine takes once, before the QApplication exists.
#pragma once

namespace ordovan::shell::qt {

// The embedded-page scheme, how the windows are drawn, and where Qt's messages go.
void prepare_web_engine();

}  // namespace ordovan::shell::qt
