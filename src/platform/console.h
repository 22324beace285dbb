// The console a program's lines reach when it has no console of its own.
#pragma once

namespace ordovan::platform {

// Windows starts a window program without a console: its standard output and error lead
// nowhere unless they were redirected. When started from a console, the program's lines go to
// that console; streams redirected to a file or a pipe stay as they are. Nothing to do on POSIX.
// Call first thing in main, before anything writes.
void attach_to_parent_console();

}  // namespace ordovan::platform
