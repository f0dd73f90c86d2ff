// The crop buttons' place beside the crop's bottom-right corner: below and left of it when there
// is room, else right of and above it.
#include <gtest/gtest.h>

#include "make/rules/CropButtons.h"

namespace {

// A view at (10, 20) down to 344 that shows the picture at half size, 5 pixels in from the left;
// buttons of 65 x 21.
TCropButtonsInput Input(int right, int bottom, double scale = 2.0) {
    TCropButtonsInput input;
    input.Crop = {0, 0, right, bottom};
    input.ScaleX = scale;
    input.ScaleY = scale;
    input.ViewLeft = 10;
    input.ViewTop = 20;
    input.ViewBottom = 344;
    input.LetterboxX = 5;
    input.ButtonWidth = 65;
    input.ButtonHeight = 21;
    return input;
}

TEST(CropButtonsTest, ButtonsGoBelowAndLeftOfTheCornerElseRightAndAbove) {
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
        // Corner (165, 340): Cancel's top 344 lies below 344 - 21.
        {"no room below", Input(300, 640), {169, 294, 169, 319}},
        // Corner (65, 30): the top would be -16.
        {"never above the dialog", Input(100, 20), {69, 0, 69, 25}},
        // Corner (315, 220) at scale 1.
        {"a scale of 0 counts as 1", Input(300, 200, 0.0), {181, 224, 250, 224}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceCropButtons(c.input), c.place);
    }
}

}  // namespace
