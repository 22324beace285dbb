/*
 * Keeps the thread count within 2 to 4: 1 core gives 2, 3 give 3, 16 give 4.
 */
#include "shell/engine_settings.h"

#include <algorithm>

namespace ordovan::shell {

int raster_threads(unsigned cores) {
    return static_cast<int>(std::clamp(cores, 2U, 4U));
}

}  // namespace ordovan::shell
