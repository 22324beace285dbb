// The safety net that ends the whole process group of each linked child when the shell is gone.
// The death signal a child asks for reaches that child only; the tools and servers it starts
// in turn would outlive the shell.
#pragma once

#include <sys/types.h>

namespace ordovan::platform::posix {

// Forks the guardian now, if it is not running yet.
void start_guardian();

// The group this child leads is ended when the shell ends, however it ends.
void guard_group(pid_t group);

// The child was reaped: its group id may name another group from now on.
void release_group(pid_t group);

}  // namespace ordovan::platform::posix
