// The crop buttons' place at the crop's bottom-right corner, always inside the view: below and
// left of the corner when there is room, else right of and above it, else inside the crop.
#include <gtest/gtest.h>

#include "make/rules/CropButtons.h"

namespace {

// A view from (10, 20) to (585, 344) that shows the picture at half size, 5 pixels in from the
// left; buttons of 65 x 21, handles of 8.
TCropButtonsInput Input(int right, int bottom, double scale = 2.0) {
    TCropButtonsInput input;
    input.Crop = {0, 0, right, bottom};
    input.ScaleX = scale;
    input.ScaleY = scale;
    input.ViewLeft = 10;
    input.ViewTop = 20;
    input.ViewRight = 585;
    input.ViewBottom = 344;
    input.LetterboxX = 5;
    input.ButtonWidth = 65;
    input.ButtonHeight = 21;
    input.HandleSize = 8;
    return input;
}

TEST(CropButtonsTest, ButtonsStayInTheViewBesideTheCornerElseInsideTheCrop) {
    struct Case {
        const char* name;
        TCropButtonsInput input;
        TCropButtonsPlace place;
    };
    const Case cases[] = {
        // Corner (165, 120).
        {"room below and left", Input(300, 200), {31, 124, 100, 124}},
        // Corner (65, 120): Cancel would start at -69.
        {"no room on the left", Input(100, 200), {69, 74, 69, 99}},
        // Corner (140, 120): Cancel would start at 6, left of the view.
        {"no room on the left in the view", Input(250, 200), {144, 74, 144, 99}},
        // Corner (165, 340): Cancel's top 344 lies below 344 - 21.
        {"no room below", Input(300, 640), {169, 294, 169, 319}},
        // Corner (65, 30): the top would be -16.
        {"never above the view", Input(100, 20), {69, 20, 69, 45}},
        // Corner (585, 340), the view's right edge: the buttons go inside the crop, side by side,
        // clear of its handles (4 pixels from the corner's).
        {"no room below nor right", Input(1140, 640), {443, 311, 512, 311}},
        // Corner (585, 120): below and left of it as usual.
        {"room below at the right edge", Input(1140, 200), {451, 124, 520, 124}},
        // Corner (315, 220) at scale 1.
        {"a scale of 0 counts as 1", Input(300, 200, 0.0), {181, 224, 250, 224}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceCropButtons(c.input), c.place);
    }
}

}  // namespace
