// The track bar's geometry: the track, thumb and cut-button rectangles, the values mouse x stand
// for (halves to even, wide products, no division by a span of 0 or less) and the tick columns
// (truncated, each column once).
#include "kqcontrols/TrackBarGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// A bar 360 x 24 over 0..100 and a thumb 11 x 14 inset 2 and 3: the thumb slides over 344 pixels.
const TTrackBarLayout kBar{360, 24, 0, 100};
// The fields used here are left inset, top, right inset, then width and height in the last two
// places. The slide is 360 - 2 - 3 - 11 = 344 pixels, the number behind most expected values
// below.
const TTrackPartPos kThumb{2, 5, 3, 0, 11, 14};
// A millisecond range (two hours) on a bar 1000 wide.
const TTrackBarLayout kLongBar{1000, 24, 0, 7'200'000};
// No insets, so the slide is 1000 - 10 = 990 pixels.
const TTrackPartPos kLongThumb{0, 0, 0, 0, 10, 20};

// Takes the bar by value, so the shared constants stay as they are and each case gets its own
// copy.
TTrackBarLayout WithRange(TTrackBarLayout bar, int min, int max) {
    bar.Min = min;
    bar.Max = max;
    return bar;
}

TTrackBarLayout WithWidth(TTrackBarLayout bar, int width) {
    bar.Width = width;
    return bar;
}

// Collects column and value in the order ForEachTick reports them, so the tests check the order as
// well as the numbers.
std::vector<std::pair<int, int>> VisitedTicks(const TTrackBarLayout& bar,
                                              const TTrackPartPos& track, int step) {
    std::vector<std::pair<int, int>> ticks;
    ForEachTick(bar, track, step, [&ticks](int x, int value) { ticks.emplace_back(x, value); });
    return ticks;
}

}  // namespace

// The right edge is 360 - 3 = 357 and the bottom 5 + 14 = 19. A part height of 0 reaches down to
// the bar's bottom at 24, and without a part the whole client area is the track.
TEST(TrackBarGeometry, TrackRectIsTheClientInsetByTheTrackPart) {
    const TTrackPartPos track{2, 5, 3, 0, 0, 14};
    TTrackPartPos fullHeight = track;
    fullHeight.Height = 0;
    EXPECT_EQ(TrackRect(kBar, &track), (TTrackRect{2, 5, 357, 19}));
    EXPECT_EQ(TrackRect(kBar, &fullHeight), (TTrackRect{2, 5, 357, 24}));
    EXPECT_EQ(TrackRect(kBar, nullptr), (TTrackRect{0, 0, 360, 24}));
}

// The left edge is the inset plus (value - Min) x span / (Max - Min), rounded: 50 gives 2 + 172 =
// 174, and the right edge is 174 + 11 = 185. At Max it is 2 + 344 = 346, which ends at 357 and
// leaves the right inset of 3 free. With Max = Min there is nothing to divide by, so the part
// stays at its inset.
TEST(TrackBarGeometry, SlidingPartsLieWhereTheirValueFallsOnTheSpan) {
    struct Case {
        const char* name;
        TTrackBarLayout bar;
        const TTrackPartPos* part;
        int value;
        TTrackRect expected;
    } cases[] = {
        {"at Min", kBar, &kThumb, 0, {2, 5, 13, 19}},
        {"in the middle", kBar, &kThumb, 50, {174, 5, 185, 19}},
        {"at Max, right inset kept", kBar, &kThumb, 100, {346, 5, 357, 19}},
        // 1 x 344 / 16 = 21.5 rounds to 22, 3 x 344 / 16 = 64.5 to 64.
        {"half up to even", WithRange(kBar, 0, 16), &kThumb, 1, {24, 5, 35, 19}},
        {"half down to even", WithRange(kBar, 0, 16), &kThumb, 3, {66, 5, 77, 19}},
        {"negative Min", WithRange(kBar, -50, 50), &kThumb, 0, {174, 5, 185, 19}},
        {"Max = Min sits at the inset", WithRange(kBar, 7, 7), &kThumb, 7, {2, 5, 13, 19}},
        // 3,600,000 x 990 overflows 32 bits.
        {"milliseconds, middle", kLongBar, &kLongThumb, 3'600'000, {495, 0, 505, 20}},
        {"milliseconds, near the end", kLongBar, &kLongThumb, 7'199'999, {990, 0, 1000, 20}},
        {"no part", kBar, nullptr, 50, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SlidingPartRect(c.bar, c.part, c.value), c.expected);
    }
}

// The value is Min + (x - inset - half the thumb) x range / span, rounded: 179 gives 172 x 100 /
// 344 = 50. Only an x outside 0..Width is cut to Min or Max; inside the bar the result may leave
// the range, as x = 360 gives 353 x 100 / 344 = 102.6, so 103. A caller that needs a value in
// range has to clamp it.
TEST(TrackBarGeometry, PositionAtXTakesTheMouseAsTheThumbCentre) {
    struct Case {
        const char* name;
        TTrackBarLayout bar;
        const TTrackPartPos* thumb;
        int x;
        // In the narrow cases the outside test comes before the span test: on a bar 10 wide the
        // span is -6, so x = 10 gives Min, yet x = 11 lies right of the bar and gives Max.
        int expected;
    } cases[] = {
        {"left of the control", kBar, &kThumb, -1, 0},
        {"right of the control", kBar, &kThumb, 361, 100},
        // The centre of the thumb drawn at 50: 174 + 11 div 2.
        {"thumb centre", kBar, &kThumb, 179, 50},
        {"inside, left of the span: below Min", kBar, &kThumb, 0, -2},
        {"inside, right of the span: above Max", kBar, &kThumb, 360, 103},
        {"milliseconds with a thumb", kLongBar, &kLongThumb, 500, 3'600'000},
        {"milliseconds at the right edge", kLongBar, &kLongThumb, 1000, 7'236'364},
        // Without a thumb the span is Width - 2 from x = 1.
        {"no thumb, 0.5 to even", WithRange(WithWidth(kBar, 6), 0, 2), nullptr, 2, 0},
        {"no thumb, exact", WithRange(WithWidth(kBar, 6), 0, 2), nullptr, 3, 1},
        {"no thumb, 1.5 to even", WithRange(WithWidth(kBar, 6), 0, 2), nullptr, 4, 2},
        {"no thumb, -1.5 to even", WithRange(WithWidth(kBar, 4), 10, 13), nullptr, 0, 8},
        {"milliseconds without a thumb", kLongBar, nullptr, 500, 3'600'000},
        {"milliseconds without a thumb, last pixel", kLongBar, nullptr, 999, 7'200'000},
        // Spans of 0 or less.
        {"thumb span 0", WithRange(WithWidth(kBar, 16), 5, 10), &kThumb, 8, 5},
        {"thumb span negative", WithRange(WithWidth(kBar, 10), 5, 10), &kThumb, 10, 5},
        {"thumb span negative, right of it", WithRange(WithWidth(kBar, 10), 5, 10), &kThumb, 11,
         10},
        {"no thumb, width 2", WithRange(WithWidth(kBar, 2), 5, 10), nullptr, 1, 5},
        {"no thumb, width 1", WithRange(WithWidth(kBar, 1), 5, 10), nullptr, 1, 5},
        {"no thumb, width 0", WithRange(WithWidth(kBar, 0), 5, 10), nullptr, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PositionAtX(c.bar, c.thumb, c.x), c.expected);
    }
}

// As for the thumb, but no half width is taken off: x = 7 is 3 pixels past the inset, 3 x 10 / 20
// = 1.5, which rounds to 2 and gives 102. Here too an x inside the bar is not clamped, so 36 gives
// 100 + 16 = 116.
TEST(TrackBarGeometry, CutPositionAtXTakesTheMouseAsTheButtonsLeftEdge) {
    // A button 8 wide inset 4 and 4 on a bar 36 wide over 100..110: 20 pixels for 10 values.
    const TTrackPartPos button{4, 0, 4, 0, 8, 10};
    const TTrackBarLayout bar = WithRange(WithWidth(kBar, 36), 100, 110);
    struct Case {
        const char* name;
        TTrackBarLayout bar;
        int x;
        int expected;
    } cases[] = {
        {"left of the control", bar, -1, 100},
        {"right of the control", bar, 37, 110},
        {"at the inset", bar, 4, 100},
        {"0.5 to even", bar, 5, 100},
        {"1.5 to even", bar, 7, 102},
        {"end of the span", bar, 24, 110},
        {"left of the inset: below Min", bar, 2, 99},
        {"right of the span: above Max", bar, 36, 116},
        {"span 0", WithWidth(bar, 16), 8, 100},
        {"span negative", WithWidth(bar, 12), 8, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CutPositionAtX(c.bar, button, c.x), c.expected);
    }
    // 495 x 7,200,000 / 990 needs more than 32 bits on the way. PositionAtX reaches the same value
    // at x = 500, half the part's width further right.
    EXPECT_EQ(CutPositionAtX(kLongBar, kLongThumb, 495), 3'600'000);
}

// A track with room above it takes the ticks there, ending one pixel short of it: top 6 gives rows
// 0 to 4. That wins even when the fourth field, the bottom inset, is set too. With top 0 and a
// bottom inset of 4 the ticks start at 24 - 4 + 1 = 21 and run the 3 rows to the edge.
TEST(TrackBarGeometry, TickColumnSitsAboveBelowOrUnderTheTrack) {
    struct Case {
        const char* name;
        TTrackPartPos track;
        TTickColumn expected;
    } cases[] = {
        {"above", {2, 6, 3, 4, 0, 10}, {0, 5}},
        {"below", {2, 0, 3, 4, 0, 10}, {21, 3}},
        {"under the part's height", {2, 0, 3, 0, 0, 10}, {10, 12}},
        {"from the image height", {2, 0, 3, 0, 0, 0}, {2, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 9 is the image height; it matters only in the last case, where the part's own height
        // is 0.
        const TTickColumn column = TickColumn(kBar, c.track, 9);
        EXPECT_EQ(column.Top, c.expected.Top);
        EXPECT_EQ(column.Length, c.expected.Length);
    }
}

// The spread is 360 - 2 - 3 - 1 = 354, one less than the track's width, so the tick at Max falls
// on the track's last column, 356, and not on its exclusive edge 357.
TEST(TrackBarGeometry, TicksFallOnMultiplesOfTheStepTruncated) {
    // The track spreads 0..20 over 354 pixels from x = 2: 17.7 pixels a value.
    const TTrackPartPos track{2, 6, 3, 0, 0, 10};
    const TTrackBarLayout twenty = WithRange(kBar, 0, 20);
    EXPECT_EQ(TickX(twenty, track, 1), 19);  // 17.7 truncated, not rounded
    using Ticks = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        TTrackBarLayout bar;
        TTrackPartPos track;
        int step;
        // Multiples are counted from zero, not from Min: -7..7 by 5 gives -5, 0 and 5, at one
        // pixel a value from x = 0. For the negative span, value 1 lies at 2 - 1 = 1; rounding
        // down would put it at 0.
        Ticks expected;
    } cases[] = {
        // 88.5 and 265.5 truncate to 88 and 265.
        {"every fifth", twenty, track, 5, {{2, 0}, {90, 5}, {179, 10}, {267, 15}, {356, 20}}},
        {"signed remainder",
         WithRange(WithWidth(kBar, 16), -7, 7),
         {0, 0, 1, 0, 0, 0},
         5,
         {{2, -5}, {7, 0}, {12, 5}}},
        {"Max = Min on a multiple", WithRange(kBar, 4, 4), track, 2, {{2, 4}}},
        {"Max = Min off the multiples", WithRange(kBar, 4, 4), track, 3, {}},
        {"Max below Min", WithRange(kBar, 5, 4), track, 1, {}},
        {"step 0", twenty, track, 0, {}},
        // A span of -3 over two values: -1.5 truncates towards zero.
        {"negative span", WithRange(WithWidth(kBar, 3), 0, 2), track, 1, {{2, 0}, {1, 1}, {-1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VisitedTicks(c.bar, c.track, c.step), c.expected);
    }
}

// TickColumnsX must agree with walking the ticks one by one. The whole int range by 1 << 24 has
// 256 ticks, and both its width and the step after the last tick are too large for an int.
TEST(TrackBarGeometry, TickColumnsAreTheVisitedColumnsEachOnce) {
    struct Case {
        const char* name;
        TTrackBarLayout bar;
        TTrackPartPos track;
        int step;
    } cases[] = {
        {"every fifth", WithRange(kBar, 0, 20), {2, 6, 3, 0, 0, 10}, 5},
        {"every value", WithRange(kBar, 0, 20), {2, 6, 3, 0, 0, 10}, 1},
        {"more values than pixels", WithRange(WithWidth(kBar, 50), 0, 1000), {}, 7},
        {"across zero", WithRange(WithWidth(kBar, 100), -1000, 1000), {1, 0, 2, 0, 0, 0}, 3},
        {"signed remainder", WithRange(WithWidth(kBar, 16), -7, 7), {0, 0, 1, 0, 0, 0}, 5},
        {"negative span", WithRange(WithWidth(kBar, 3), 0, 2), {2, 6, 3, 0, 0, 10}, 1},
        {"Max = Min", WithRange(kBar, 5, 5), {}, 1},
        {"whole int range", WithRange(kBar, INT_MIN, INT_MAX), {}, 1 << 24},
        {"span 0", WithRange(WithWidth(kBar, 6), 0, 10), {2, 0, 3, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> visited;
        for (const auto& [x, value] : VisitedTicks(c.bar, c.track, c.step)) {
            // Comparing with the last column is enough: with rising values the columns move in one
            // direction only, leftwards for a negative span, so a column never comes back later.
            if (visited.empty() || visited.back() != x) visited.push_back(x);
        }
        // Without this, a case with no ticks at all would pass by comparing two empty lists.
        ASSERT_FALSE(visited.empty());
        EXPECT_EQ(TickColumnsX(c.bar, c.track, c.step), visited);
    }
}

// Over 7,200,000 values share 1000 columns, about 7207 to a column, so the expected list is simply
// 0 to 999; Max itself lands on 999. The last two ranges have no ticks: one has Max below Min, and
// 1..4 holds no multiple of 5.
TEST(TrackBarGeometry, MillisecondTicksGiveEveryColumnOnce) {
    std::vector<int> columns(1000);
    std::iota(columns.begin(), columns.end(), 0);
    EXPECT_EQ(TickColumnsX(kLongBar, {}, 1), columns);
    EXPECT_TRUE(TickColumnsX(WithRange(kBar, 5, 4), {}, 1).empty());
    EXPECT_TRUE(TickColumnsX(WithRange(kBar, 1, 4), {}, 5).empty());
}
