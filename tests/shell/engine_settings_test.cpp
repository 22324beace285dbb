/*
 * Checks that raster_threads follows the core count between 2 and 4: 0 cores give 2, 3 give 3, 15
 * give 4.
 */
#include "shell/engine_settings.h"

#include <gtest/gtest.h>

namespace ordovan::shell {
namespace {

TEST(EngineSettings, RasterThreadsByCoreCount) {
    const std::pair<unsigned, int> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 4}, {15, 4}};
    for (const auto& [cores, threads] : cases) {
        EXPECT_EQ(raster_threads(cores), threads) << cores << " cores";
    }
}

}  // namespace
}  // namespace ordovan::shell
