// The trim bar's arithmetic: a 20 s video in a 4 s slot on a bar of 400 positions, a video
// shorter than its slot, and a video whose duration reads 0.
#include <gtest/gtest.h>

#include "make/rules/TrimCutRange.h"

namespace {

// One position stands for 20000 / 400 = 50 ms, so the round times used below fall on whole
// positions.
constexpr TrimCutRange kLong{4000, 20.0, 400};  // 4 s are 80 positions

TEST(TrimCutRangeTest, MovingAHandleDragsTheOtherAtTheSlotsLength) {
    struct Case {
        const char* name;
        TCutRange cut;  // as the drag left it
        bool startMoved;
        TCutRange expected;
        int position;
    };
    // The first cut has its end before its start, as a fast drag can leave it: its length is -1000
    // ms, not 4000, so the end is set anew to 100 + 80. In the third, 330 + 80 is cut to 400 and
    // the start then falls back to (20000 - 4000) * 400 / 20000 = 320.
    const Case cases[] = {
        {"start on to 5 s drags the end 4 s behind", {100, 80}, true, {100, 180}, 100},
        {"start back to 1 s pulls the end back", {20, 180}, true, {20, 100}, 20},
        {"start past 16 s is pulled back to 16 s", {330, 400}, true, {320, 400}, 320},
        {"end on to 15 s drags the start 4 s ahead", {100, 300}, false, {220, 300}, 300},
        {"end before 4 s is pushed to 4 s", {0, 40}, false, {0, 80}, 80},
        {"a cut of the slot's length stays", {100, 180}, true, {100, 180}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMovedCut moved = kLong.Moved(c.cut, c.startMoved);
        EXPECT_EQ(moved.Cut, c.expected);
        EXPECT_EQ(moved.Position, c.position);
    }
    // The limited start converts back to exactly the video's length less the slot: 320 / 400 of 20
    // s.
    EXPECT_EQ(kLong.TrimIn(kLong.Moved({330, 400}, true).Cut), 16000);
}

TEST(TrimCutRangeTest, TrimsAndCutConvertBothWays) {
    EXPECT_FALSE(kLong.Fixed());
    // One millisecond is 400 / 20000 = 0.02 positions, which gives 100 and 180.
    const TCutRange cut = kLong.FromTrims(5000, 9000);
    EXPECT_EQ(cut, (TCutRange{100, 180}));
    EXPECT_EQ(kLong.TrimIn(cut), 5000);
    EXPECT_EQ(kLong.TrimOut(cut), 9000);
    EXPECT_EQ(kLong.TrimIn(kLong.Whole()), std::nullopt);
    EXPECT_EQ(kLong.TrimOut(kLong.Whole()), std::nullopt);
    EXPECT_EQ(kLong.SlotFromStart(), (TCutRange{0, 80}));
    // Trims beyond the video stay on the bar.
    EXPECT_EQ(kLong.FromTrims(-50, 30000), (TCutRange{0, 400}));
}

TEST(TrimCutRangeTest, AVideoNoLongerThanItsSlotHasTheWholeBarFixed) {
    // The 4.0 s video is the boundary: a length equal to the slot is already fixed.
    for (const TrimCutRange& trim : {TrimCutRange{4000, 3.0, 400}, TrimCutRange{4000, 4.0, 400}}) {
        SCOPED_TRACE(trim.Duration);
        EXPECT_TRUE(trim.Fixed());
        const TMovedCut moved = trim.Moved({50, 120}, true);
        EXPECT_EQ(moved.Cut, (TCutRange{0, 400}));
        EXPECT_EQ(moved.Position, std::nullopt);
        EXPECT_EQ(trim.SlotFromStart(), (TCutRange{0, 400}));
    }
}

TEST(TrimCutRangeTest, ADurationOfZeroGivesTheWholeBarAndNoTrims) {
    const TrimCutRange empty{4000, 0.0, 400};
    EXPECT_TRUE(empty.Fixed());
    // FromTrims has its own check of the duration and returns the whole bar before it would divide
    // by it.
    EXPECT_EQ(empty.FromTrims(1000, 3000), (TCutRange{0, 400}));
    const TMovedCut moved = empty.Moved({10, 20}, false);
    EXPECT_EQ(moved.Cut, (TCutRange{0, 400}));
    EXPECT_EQ(moved.Position, std::nullopt);
    EXPECT_EQ(empty.SlotFromStart(), (TCutRange{0, 400}));
    EXPECT_EQ(empty.TrimIn(empty.Whole()), std::nullopt);
    EXPECT_EQ(empty.TrimOut(empty.Whole()), std::nullopt);
    // A bar without width converts nothing either.
    const TrimCutRange flat{4000, 20.0, 0};
    EXPECT_EQ(flat.Moved({0, 0}, true).Position, std::nullopt);
    // The start of 5 gets past the check for a cut at 0, so only the check of Maximum can give
    // none here.
    EXPECT_EQ(flat.TrimIn({5, 0}), std::nullopt);
}

}  // namespace
