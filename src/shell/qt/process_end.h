// The end of the process after a quit: once the shell has let the web engine write its data,
// or when the bound has passed first, whichever comes first, exactly once.
#pragma once

#include <chrono>
#include <functional>

namespace ordovan::shell::qt {

// Starts the bound; `last` runs right before the process ends with `code`. Only the first
// call counts.
void arm_process_end(int code, std::function<void()> last, std::chrono::milliseconds bound);

// Ends the process now as armed (the shell is done); a no-op when nothing is armed.
void end_process_as_armed();

}  // namespace ordovan::shell::qt
