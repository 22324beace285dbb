// The real-window tests run the web engine inside the test's own process. When such a process
// crashes, its output says where, so that a crash seen once, on one machine, can be looked into.
#pragma once

namespace ordovan::testing {

// From now on, a crash of this process (SIGSEGV, SIGBUS, SIGILL, SIGFPE) first prints the stack
// of the thread it happened on to standard error, then ends the process as it would have.
void print_stack_on_crash();

}  // namespace ordovan::testing
