// This test program as the system's process tables name it.
#pragma once

#include <string>

#include "platform/process.h"

namespace ordovan::testing {

platform::ProcessId own_process_id();
// The program file's name on Windows; on Linux the kernel's name of the process, which is the
// program file's cut to 15 bytes.
std::string own_program_name();
// The shell's refusal of a port that this program holds, naming it as the port guard does.
std::string port_held_by_this_program(int port);

}  // namespace ordovan::testing
