// The window of a title canvas that a title item draws: whole for canvases of ordinary size, cut
// around the canvas's centre for larger ones, reaching over the frame from where the title
// stands, never holding more than two frames' pixels.
#include <gtest/gtest.h>

#include <cstdint>

#include "TitleWindow.h"

TEST(TitleWindow, OrdinaryCanvasesAreWholeAndLargerOnesAreCutAroundTheirCentre) {
    // A 640 x 360 frame: two frames hold 460800 pixels, three frames' outline is 3000 pixels;
    // from its centre the frame reaches 320 and 180 pixels to the sides, 352 and 212 with the
    // margin.
    const struct {
        const char* what;
        INT width, height;
        INT standX, standY;
        TitleWindow window;
    } cases[] = {
        {"a line of text", 200, 50, 320, 180, {0, 0, 200, 50}},
        {"two frames of pixels", 1280, 360, 320, 180, {0, 0, 1280, 360}},
        {"three frames' outline", 2940, 60, 320, 180, {0, 0, 2940, 60}},
        {"a line beyond three frames' outline", 2941, 60, 320, 180, {1118, 0, 704, 60}},
        {"a long line", 100000, 40, 320, 180, {49648, 0, 704, 40}},
        {"an odd long line keeps its centre", 100001, 41, 320, 180, {49648, 0, 704, 41}},
        {"a long line standing at the frame's left edge", 100000, 40, 0, 180, {49328, 0, 1344, 40}},
        {"a tall column", 300, 20000, 320, 180, {0, 9788, 300, 424}},
        {"large both ways, centred", 50000, 30000, 320, 180, {24648, 14788, 704, 424}},
        {"large both ways, standing off the centre",
         50000,
         30000,
         256,
         200,
         {24584, 14768, 832, 464}},
        {"large both ways, in a corner: made smaller",
         50000,
         30000,
         0,
         0,
         {24556, 14741, 888, 518}},
        {"standing beyond the frame: held in it",
         50000,
         30000,
         -500,
         9999,
         {24556, 14741, 888, 518}},
    };
    for (const auto& c : cases) {
        const TitleWindow window = FitTitleWindow(c.width, c.height, 640, 360, c.standX, c.standY);
        EXPECT_EQ(window, c.window) << c.what << ": " << window.left << ", " << window.top << ", "
                                    << window.width << " x " << window.height;
        EXPECT_EQ(window.left + window.width / 2, c.width / 2) << c.what;
        EXPECT_EQ(window.top + window.height / 2, c.height / 2) << c.what;
        EXPECT_LE(std::int64_t{window.width} * window.height, 2 * 640 * 360) << c.what;
    }
}

TEST(TitleWindow, AFrameWithoutPixelsGetsAPixel) {
    EXPECT_EQ(FitTitleWindow(1000, 1000, 0, 0, 0, 0), (TitleWindow{500, 500, 1, 1}));
}
