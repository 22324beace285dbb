// The automatic zoom factor and the zoom of one web view.
#include "echelle/zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/diagnostics.h"
#include "support/recording_shell.h"

namespace ordovan::echelle {
namespace {

TEST(AutoZoomFactor, FitsTheCanvasWithoutMagnifyingOrGoingBelowOnePhysicalPixel) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        double scale;
        double factor;
    };
    const Case cases[] = {
        {1920, 1080, 1.25, 0.96},
        {1920, 1080, 1.5, 0.8},
        {1280, 800, 1.25, 0.8},
        {2560, 1440, 1.5, 1.0},
        {1366, 768, 1.0, 1.0},
        {800, 600, 1.0, 1.0},  // at 100 % the factor is 1.0 whatever the size
        {1920, 1080, 2.0, 0.6},
        {1280, 720, 4.0, 0.25},  // down to 1 / scale, below the explicit 0.5
        {3840, 2160, 2.0, 1.0},
        // Monitors that cannot be measured.
        {0, 1080, 1.25, 1.0},
        {1920, 0, 1.25, 1.0},
        {1920, 1080, 0.0, 1.0},
        {1920, 1080, -1.25, 1.0},
        {1920, 1080, std::nan(""), 1.0},
        {1920, 1080, infinity, 1.0},
        // A scale below 100 % is not expected from the window system: nothing to shrink.
        {1920, 1080, 0.8, 1.0},
        {1024, 600, 0.5, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(auto_zoom_factor(c.width, c.height, c.scale), c.factor, 1e-12)
            << c.width << "x" << c.height << " at " << c.scale;
    }
}

TEST(ApplyZoom, FailuresGoToStandardErrorAndNothingElse) {
    testing::RecordingWindow window(shell::WindowSpec{.label = "main"});
    platform::CapturedLines lines;

    apply_zoom(window, 0.96);
    EXPECT_EQ(window.actions(), std::vector<std::string>{"zoom:0.96"});

    window.zoom_refusal = "0x80070057";
    apply_zoom(window, 0.8);
    window.refuse["zoom"] = "controller gone";
    apply_zoom(window, 0.8);

    EXPECT_TRUE(lines.output().empty());
    EXPECT_EQ(lines.error(), (std::vector<std::string>{
                                 "[Échelle] SetZoomFactor a échoué : 0x80070057",
                                 "[Échelle] with_webview indisponible : controller gone",
                             }));
}

}  // namespace
}  // namespace ordovan::echelle
