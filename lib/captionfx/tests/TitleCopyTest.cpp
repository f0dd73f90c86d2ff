#include <gtest/gtest.h>

#include "CaptionFxFixtures.h"
#include "captionfx/TitleCopy.h"

namespace {

class WholeTurns : public testing::TestWithParam<INT> {};

// Whole turns copy the title exactly instead of resampling it.
TEST_P(WholeTurns, CopyTheTitle) {
    OwnedPicture title = fxtest::PatternPicture(9, 4);
    OwnedPicture copy = MakeWorkingCopy(title.get(), GetParam());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), title.get());
    EXPECT_EQ(PixWidth(copy.get()), 9);
    EXPECT_EQ(PixHeight(copy.get()), 4);
    EXPECT_EQ(fxtest::Bytes(copy.get()), fxtest::Bytes(title.get()));
}

INSTANTIATE_TEST_SUITE_P(Angles, WholeTurns, testing::Values(0, 360, 720, -360));

TEST(WorkingCopy, QuarterTurnIsAnticlockwiseOnScreen) {
    // Title rows are top-down: the top-left pixel of an anticlockwise quarter turn's result is
    // the title's top-right pixel, and its bottom-left is the title's top-left.
    OwnedPicture title = fxtest::PatternPicture(9, 4);
    OwnedPicture copy = MakeWorkingCopy(title.get(), 90);
    ASSERT_TRUE(copy);
    ASSERT_EQ(PixWidth(copy.get()), 4);
    ASSERT_EQ(PixHeight(copy.get()), 9);
    EXPECT_EQ(fxtest::PixelAt(copy.get(), 0, 0), fxtest::PixelAt(title.get(), 8, 0));
    EXPECT_EQ(fxtest::PixelAt(copy.get(), 0, 8), fxtest::PixelAt(title.get(), 0, 0));
}

TEST(WorkingCopy, TurnsOtherAnglesIntoTheirBoundingBox) {
    OwnedPicture title = fxtest::PatternPicture(20, 10);
    OwnedPicture copy = MakeWorkingCopy(title.get(), 30);
    ASSERT_TRUE(copy);
    // 20 cos 30 + 10 sin 30 = 22.3, 20 sin 30 + 10 cos 30 = 18.7
    EXPECT_EQ(PixWidth(copy.get()), 23);
    EXPECT_EQ(PixHeight(copy.get()), 19);
}

TEST(WorkingCopy, NoTitleGivesNoCopy) {
    EXPECT_FALSE(MakeWorkingCopy(nullptr, 0));
    OwnedPicture empty(PixCreate());
    EXPECT_FALSE(MakeWorkingCopy(empty.get(), 0));
    EXPECT_FALSE(MakeWorkingCopy(empty.get(), 45));
}

}  // namespace
