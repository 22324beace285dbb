#include "platform/graphics.h"

#include <filesystem>

#include <unistd.h>

namespace ordovan::platform {

namespace {

bool usable(const std::filesystem::path& device) {
    return ::access(device.c_str(), R_OK | W_OK) == 0;
}

}  // namespace

// The kernel gives every GPU driver a render node; NVIDIA's own driver may only have its
// control device. Mesa renders in software when it finds neither.
bool graphics_hardware_available() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD") && usable(entry.path())) {
            return true;
        }
    }
    return usable("/dev/nvidiactl");
}

}  // namespace ordovan::platform
