// The resizer's geometry: which part of the input goes to which part of the output.
#include <gtest/gtest.h>

#include "ResizePlan.h"
#include "factorion/StageInterfaces.h"

// Checks only the rectangles PlanResize returns, with no pixels involved. Source rectangles count
// input pixels, target rectangles output pixels, each as x, y, width, height.
TEST(ResizePlan, PlacesThePictureByStyle) {
    struct Case {
        const char* name;
        INT inputWidth, inputHeight;
        // With 0.0 the picture's shape comes from its pixel counts, so 640 x 480 is treated as
        // 4:3; another value replaces that ratio.
        double aspect;
        INT outputWidth, outputHeight, style;
        FrameRect source, target;
    };
    // Fit pillarbox: 720 * 4 / 3 gives a width of 960, and (1280 - 960) / 2 leaves 160 on each
    // side. The letterbox case pins the rounding: the exact height is 405 and the table expects
    // 406 at offset 156, both even. The one-pixel case expects the size to stay 1 rather than drop
    // to 0.
    const Case cases[] = {
        {"stretch",
         640,
         480,
         0.0,
         1280,
         720,
         RESIZE_STYLE_STRETCH,
         {0, 0, 640, 480},
         {0, 0, 1280, 720}},
        {"fit pillarbox",
         640,
         480,
         0.0,
         1280,
         720,
         RESIZE_STYLE_FIT,
         {0, 0, 640, 480},
         {160, 0, 960, 720}},
        {"fit letterbox",
         1280,
         720,
         0.0,
         720,
         720,
         RESIZE_STYLE_FIT,
         {0, 0, 1280, 720},
         {0, 156, 720, 406}},
        {"fit by stated aspect",
         720,
         576,
         16.0 / 9.0,
         640,
         480,
         RESIZE_STYLE_FIT,
         {0, 0, 720, 576},
         {0, 60, 640, 360}},
        {"fill crops the sides",
         640,
         480,
         0.0,
         1280,
         720,
         RESIZE_STYLE_FILL,
         {0, 60, 640, 360},
         {0, 0, 1280, 720}},
        {"fill crops top and bottom",
         1280,
         720,
         0.0,
         480,
         480,
         RESIZE_STYLE_FILL,
         {280, 0, 720, 720},
         {0, 0, 480, 480}},
        {"fill of a wide-pixel input",
         720,
         576,
         16.0 / 9.0,
         1280,
         720,
         RESIZE_STYLE_FILL,
         {0, 0, 720, 576},
         {0, 0, 1280, 720}},
        {"fit into one pixel",
         640,
         480,
         0.0,
         1,
         1,
         RESIZE_STYLE_FIT,
         {0, 0, 640, 480},
         {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since all cases share the same two checks.
        SCOPED_TRACE(c.name);
        const ResizePlan plan = PlanResize(c.inputWidth, c.inputHeight, c.aspect, c.outputWidth,
                                           c.outputHeight, c.style);
        EXPECT_EQ(plan.source, c.source);
        EXPECT_EQ(plan.target, c.target);
    }
}
