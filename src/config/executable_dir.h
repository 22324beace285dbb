// The folder of the running program, base of every file placed beside it.
#pragma once

#include <filesystem>

namespace ordovan::config {

// The running executable's folder, or "." when it cannot be determined.
std::filesystem::path executable_dir();

}  // namespace ordovan::config
