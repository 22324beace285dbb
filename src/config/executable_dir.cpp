#include "config/executable_dir.h"

#include "platform/paths.h"

namespace ordovan::config {

std::filesystem::path executable_dir() {
    return platform::executable_folder().value_or(std::filesystem::path("."));
}

}  // namespace ordovan::config
