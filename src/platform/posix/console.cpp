#include "platform/console.h"

namespace ordovan::platform {

// A POSIX program keeps the terminal it was started from.
void attach_to_parent_console() {}

}  // namespace ordovan::platform
