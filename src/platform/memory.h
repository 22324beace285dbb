// The process's heap, as the operating system sees it.
#pragma once

namespace ordovan::platform {

// Hands the heap's free pages back to the system. The allocator keeps what a closed window
// freed for later use, and that would count as the process's memory until then.
void return_free_memory();

}  // namespace ordovan::platform
