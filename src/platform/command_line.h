// The program's own arguments, as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace ordovan::platform {

// The arguments after the program's name. On Windows they are read again from the UTF-16
// command line: `argv` holds them in the ANSI code page, which loses what it cannot show.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace ordovan::platform
