// Scroll bar geometry: metrics of both bar flavours, zones, part rectangles, dragged positions,
// the bars that cannot scroll, and ranges spanning the whole 32-bit scale.
#include "kqcontrols/ScrollGeometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The thumb length handed in as the system's. The cases show it as the floor for a window bar's
// thumb and as the fixed length for both flavours when there is no page.
constexpr int SystemThumb = 16;

// Fields are compared one by one so that a failure names the field. The caller's SCOPED_TRACE adds
// the case.
void ExpectMetrics(const TScrollBarMetrics& actual, const TScrollBarMetrics& expected) {
    EXPECT_EQ(actual.ArrowLength, expected.ArrowLength);
    EXPECT_EQ(actual.TrackLength, expected.TrackLength);
    EXPECT_EQ(actual.ThumbSize, expected.ThumbSize);
    EXPECT_EQ(actual.ThumbOffset, expected.ThumbOffset);
    EXPECT_EQ(actual.Scrollable, expected.Scrollable);
}

// 0..99 with a page of 10 on a 200-pixel bar with 17-pixel arrows, at position 45.
const TScrollValues Hundred{0, 99, 10, 45};

}  // namespace

// With 17-pixel arrows a 200-pixel bar has a track of 200 - 2 x 17 = 166. The thumb takes the
// page's share of it, and the offset is the position's share of what remains, 166 - 17 = 149.
TEST(ScrollGeometry, WindowBarMetrics) {
    struct Case {
        const char* name;
        int length, arrow;
        TScrollValues values;
        // Scrollable follows the values and not the length: bars too short for a thumb still
        // report true, while a page that covers the range, a single position or a reversed range
        // report false. A page equal to the range gives a thumb of 165, one pixel less than the
        // track. A larger page fills all 166.
        TScrollBarMetrics expected;
    } cases[] = {
        // Thumb 10 x 166 / 100 = 16.6 rounds to 17; offset 45 x 149 / 90 = 74.5 rounds to 75.
        {"page share", 200, 17, Hundred, {17, 166, 17, 75, true}},
        {"minimum thumb", 200, 17, {0, 999, 10, 0}, {17, 166, 16, 0, true}},
        // 99 x 149 / 90 rounds to 164, past the track's end.
        {"offset capped", 200, 17, {0, 99, 10, 99}, {17, 166, 17, 149, true}},
        {"position below Min", 200, 17, {0, 99, 10, -50}, {17, 166, 17, 0, true}},
        {"offset from Min", 200, 17, {10, 109, 10, 55}, {17, 166, 17, 75, true}},
        {"no page: system thumb", 200, 17, {0, 99, 0, 50}, {17, 166, 16, 75, true}},
        {"page equals range", 200, 17, {0, 99, 100, 50}, {17, 166, 165, 0, false}},
        {"page over range", 200, 17, {0, 99, 150, 50}, {17, 166, 166, 0, false}},
        {"single position", 200, 17, {5, 5, 0, 5}, {17, 166, 16, 0, false}},
        {"reversed range", 200, 17, {10, 0, 0, 5}, {17, 166, 16, 0, false}},
        {"shorter than two arrows", 20, 17, Hundred, {10, 0, 0, 0, true}},
        {"odd and short", 21, 17, Hundred, {10, 0, 0, 0, true}},
        {"exactly two arrows", 34, 17, Hundred, {17, 0, 0, 0, true}},
        {"empty bar", 0, 17, Hundred, {0, 0, 0, 0, true}},
        // 2^30 x 166 / 2^32 = 41.5 rounds to 42; 2^31 x 124 / (3 x 2^30) = 82.7 rounds to 83.
        {"whole 32-bit range", 200, 17, {INT_MIN, INT_MAX, 1 << 30, 0}, {17, 166, 42, 83, true}},
        {"widest bar, whole range at its end",
         INT_MAX,
         17,
         {INT_MIN, INT_MAX, 1, INT_MAX},
         {17, INT_MAX - 34, 16, INT_MAX - 50, true}},
    };
    // On short bars the arrows share the length by whole-number halving: 20 gives 10 each, and 21
    // also gives 10 each with one pixel left over. The wide ranges need arithmetic beyond 32 bits,
    // since INT_MIN..INT_MAX already holds 2^32 positions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMetrics(NonClientBarMetrics(c.length, c.arrow, SystemThumb, c.values), c.expected);
    }
}

// With a page, this flavour holds the thumb to at least 24 pixels, which shortens the travel to
// 166 - 24 = 142. Without a page it uses the system thumb of 16, leaving a travel of 150.
TEST(ScrollGeometry, ScrollBarControlMetricsUseItsOwnMinimumAndRangeLimit) {
    struct Case {
        const char* name;
        int length;
        TScrollValues values;
        TScrollBarMetrics expected;
    } cases[] = {
        // The 17-pixel thumb of the window bar grows to 24; 45 x 142 / 90 = 71.
        {"minimum thumb", 200, Hundred, {17, 166, 24, 71, true}},
        // 50 x 166 / 100 = 83; 25 x 83 / 50 = 41.5 rounds to 42.
        {"page share", 200, {0, 99, 50, 25}, {17, 166, 83, 42, true}},
        {"no page: system thumb", 200, {0, 99, 0, 99}, {17, 166, 16, 149, true}},
        {"page equals range", 200, {0, 99, 100, 0}, {17, 166, 165, 0, false}},
        {"20-pixel bar", 20, Hundred, {10, 0, 0, 0, true}},
        {"largest range", 200, {-1, 0x7FFFFFFD, 0, 0x7FFFFFFD}, {17, 166, 16, 150, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TScrollBarMetrics> metrics =
            ScrollBarMetrics(c.length, 17, SystemThumb, c.values);
        // The result is optional, so it is checked before it is dereferenced. An ASSERT ends the
        // test instead of reading an empty value.
        ASSERT_TRUE(metrics.has_value());
        ExpectMetrics(*metrics, c.expected);
    }
    // The limit lies between two neighbours. -1..0x7FFFFFFD holds 0x7FFFFFFF positions, which
    // still fits a signed 32-bit count, and is accepted in the table above. One more position no
    // longer fits, and the result is empty.
    EXPECT_FALSE(ScrollBarMetrics(200, 17, SystemThumb, {-1, 0x7FFFFFFE, 0, 0}).has_value());
    EXPECT_FALSE(ScrollBarMetrics(200, 17, SystemThumb, {INT_MIN, INT_MAX, 10, 0}).has_value());
}

TEST(ScrollGeometry, ZonesAlongTheBar) {
    // The edges on this bar: the first arrow ends at 17, the thumb runs from 17 + 75 = 92 up to
    // but not including 92 + 17 = 109, and the second arrow starts at 17 + 166 = 183. The cases
    // probe both sides of each edge.
    const TScrollBarMetrics wide = NonClientBarMetrics(200, 17, SystemThumb, Hundred);
    const TScrollBarMetrics narrow = NonClientBarMetrics(20, 17, SystemThumb, Hundred);
    // Two arrows of 10 cover pixels 0 to 19, so pixel 20 is on the bar but belongs to no zone and
    // counts as outside.
    const TScrollBarMetrics oddNarrow = NonClientBarMetrics(21, 17, SystemThumb, Hundred);
    struct Case {
        // A reference, so the metrics above must stay alive as long as the table does.
        const TScrollBarMetrics& metrics;
        int along;
        TScrollZone expected;
    } cases[] = {
        {wide, -1, szOutside},      {wide, 0, szFirstArrow},        {wide, 16, szFirstArrow},
        {wide, 17, szPageBefore},   {wide, 91, szPageBefore},       {wide, 92, szThumb},
        {wide, 108, szThumb},       {wide, 109, szPageAfter},       {wide, 182, szPageAfter},
        {wide, 183, szSecondArrow}, {wide, 199, szSecondArrow},     {wide, 200, szOutside},
        {narrow, 9, szFirstArrow},  {narrow, 10, szSecondArrow},    {narrow, 19, szSecondArrow},
        {narrow, 20, szOutside},    {oddNarrow, 19, szSecondArrow}, {oddNarrow, 20, szOutside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.along);
        EXPECT_EQ(ScrollZoneAt(c.metrics, c.along), c.expected);
    }
}

// Arrows and thumb have codes of their own in each direction. The page areas and the outside
// answer 0 in both, so this code cannot tell them apart.
TEST(ScrollGeometry, WindowBarPartCodesFollowZoneAndDirection) {
    const struct {
        TScrollZone zone;
        int horizontal, vertical;
    } cases[] = {
        {szFirstArrow, 1, 3}, {szSecondArrow, 2, 4}, {szThumb, 5, 6},
        {szPageBefore, 0, 0}, {szPageAfter, 0, 0},   {szOutside, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        // The second argument is true for a vertical bar.
        EXPECT_EQ(NonClientPartCode(c.zone, false), c.horizontal);
        EXPECT_EQ(NonClientPartCode(c.zone, true), c.vertical);
    }
}

TEST(ScrollGeometry, PartRectanglesInBothDirections) {
    // Rectangles are left, top, right, bottom, with the far edge excluded, so neighbours share a
    // number: PageBefore ends at 92 where Thumb begins. A vertical bar runs along top and bottom,
    // and the 16 is its width across.
    const TScrollBarParts vertical =
        ScrollBarParts(NonClientBarMetrics(200, 17, SystemThumb, Hundred), true, 16);
    EXPECT_EQ(vertical.FirstArrow, (TScrollRect{0, 0, 16, 17}));
    EXPECT_EQ(vertical.SecondArrow, (TScrollRect{0, 183, 16, 200}));
    EXPECT_EQ(vertical.Track, (TScrollRect{0, 17, 16, 183}));
    EXPECT_EQ(vertical.PageBefore, (TScrollRect{0, 17, 16, 92}));
    EXPECT_EQ(vertical.Thumb, (TScrollRect{0, 92, 16, 109}));
    EXPECT_EQ(vertical.PageAfter, (TScrollRect{0, 109, 16, 183}));
    EXPECT_TRUE(vertical.ThumbShown);

    // A horizontal bar swaps the axes. At 20 pixels the arrows meet at 10, which leaves an empty
    // track from 10 to 10 and no thumb.
    const TScrollBarParts horizontal =
        ScrollBarParts(NonClientBarMetrics(20, 17, SystemThumb, Hundred), false, 16);
    EXPECT_EQ(horizontal.FirstArrow, (TScrollRect{0, 0, 10, 16}));
    EXPECT_EQ(horizontal.SecondArrow, (TScrollRect{10, 0, 20, 16}));
    EXPECT_EQ(horizontal.Track, (TScrollRect{10, 0, 10, 16}));
    EXPECT_FALSE(horizontal.ThumbShown);
}

TEST(ScrollGeometry, ThumbShownOnlyWhenShorterThanTheTrack) {
    const struct {
        const char* name;
        TScrollValues values;
        bool shown;
    } cases[] = {
        {"page share", Hundred, true},
        // One pixel short of the track: the control draws it, a window's bar is not scrollable.
        {"page equals range", {0, 99, 100, 0}, true},
        {"page over range", {0, 99, 150, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TScrollBarMetrics metrics = NonClientBarMetrics(200, 17, SystemThumb, c.values);
        // The deciding comparison is thumb against track: 165 of 166 is shown, 166 of 166 is not.
        // Scrollable plays no part, as it is false in both of those cases.
        EXPECT_EQ(ScrollBarParts(metrics, true, 16).ThumbShown, c.shown);
    }
}

TEST(ScrollGeometry, DraggedThumbStaysOnTheTrack) {
    const TScrollBarMetrics metrics = NonClientBarMetrics(200, 17, SystemThumb, Hundred);
    // The arguments are the offset at the start of the drag and the distance moved: 75 + 10 = 85.
    // Results are held between 0 and the travel of 149.
    EXPECT_EQ(DraggedThumbOffset(metrics, 75, 10), 85);
    EXPECT_EQ(DraggedThumbOffset(metrics, 75, -100), 0);
    EXPECT_EQ(DraggedThumbOffset(metrics, 75, 100), 149);
    // The sum of these two does not fit 32 bits. Added as plain ints it would overflow before it
    // could be capped at 149.
    EXPECT_EQ(DraggedThumbOffset(metrics, INT_MAX, INT_MAX), 149);
    // A bar without a track has a travel of 0, so the thumb stays at 0 whatever the distance.
    EXPECT_EQ(DraggedThumbOffset(NonClientBarMetrics(20, 17, SystemThumb, Hundred), 0, 5), 0);
}

// The reverse of the offset calculation: offset x top / travel, rounded to nearest and counted
// from Min. Offset 74 gives 74 x 90 / 149 = 44.7, so 45, and offset 75 gives 45.3, also 45. One
// position can therefore cover more than one pixel.
TEST(ScrollGeometry, WindowBarDragPositions) {
    struct Case {
        const char* name;
        TScrollValues values;
        int offset, expected;
    } cases[] = {
        // Top is 99 - 10 + 1 = 90 over a travel of 149.
        {"start", Hundred, 0, 0},
        {"example offset back to 45", Hundred, 75, 45},
        {"rounds to nearest", Hundred, 74, 45},
        {"just before the end", Hundred, 148, 89},
        {"end of travel is top", Hundred, 149, 90},
        {"past the end", Hundred, 500, 90},
        {"before the start", Hundred, -5, 0},
        {"from Min", {10, 109, 10, 10}, 75, 55},
        // Without a page the top is Max: 75 x 99 / 150 = 49.5 rounds to 50.
        {"no page", {0, 99, 0, 0}, 75, 50},
        {"no page at the end", {0, 99, 0, 0}, 150, 99},
        {"page over range", {0, 99, 150, 0}, 0, 0},
        // Half of 2^32 - 1 rounds up to 2^31, which lands on 0.
        {"whole range halfway", {INT_MIN, INT_MAX, 0, 0}, 75, 0},
        {"whole range at the end", {INT_MIN, INT_MAX, 0, 0}, 150, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Metrics are built from the same values that the drag position uses. Mixing the two would
        // pair a thumb length with a range it was not made for.
        const TScrollBarMetrics metrics = NonClientBarMetrics(200, 17, SystemThumb, c.values);
        EXPECT_EQ(NonClientDragPosition(metrics, c.values, c.offset), c.expected);
    }
    // With no travel, offset 0 is already the end, and the answer is the top position 90 and not
    // Min.
    const TScrollBarMetrics shortBar = NonClientBarMetrics(20, 17, SystemThumb, Hundred);
    EXPECT_EQ(NonClientDragPosition(shortBar, Hundred, 0), 90);
}

// This flavour scales by the track instead of the travel: 71 x 100 / 166 = 42.8, so 43. The last
// step therefore jumps, from 85 at offset 141 straight to Max, 99, at 142. The largest range gives
// (2^31 - 1) x 149 / 166 - 0x3FFFFFFF = 853818800, whose product needs more than 32 bits.
TEST(ScrollGeometry, ScrollBarControlDragPositions) {
    struct Case {
        const char* name;
        TScrollValues values;
        int offset, expected;
    } cases[] = {
        // The whole range of 100 positions over the track of 166; the travel is 166 - 24 = 142.
        {"start", Hundred, 0, 0},
        {"offset 71", Hundred, 71, 43},
        {"just before the end", Hundred, 141, 85},
        {"end of travel is Max", Hundred, 142, 99},
        {"before the start", Hundred, -5, 0},
        {"from Min", {10, 109, 10, 10}, 71, 53},
        {"largest range", {-0x3FFFFFFF, 0x3FFFFFFF, 0, 0}, 149, 853818800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TScrollBarMetrics> metrics =
            ScrollBarMetrics(200, 17, SystemThumb, c.values);
        ASSERT_TRUE(metrics.has_value());
        EXPECT_EQ(ScrollBarDragPosition(*metrics, c.values, c.offset), c.expected);
    }
    // As with the window bar, no travel counts as the end, but here the end is Max, 99, because
    // the page is not taken off.
    const std::optional<TScrollBarMetrics> shortBar =
        ScrollBarMetrics(20, 17, SystemThumb, Hundred);
    ASSERT_TRUE(shortBar.has_value());
    EXPECT_EQ(ScrollBarDragPosition(*shortBar, Hundred, 0), 99);
}

// The cases fit a minimum step of the smaller of smallChange and page, in either direction: from
// 45 with 8 and 10, position 50 is too near and 53 is due, while a page of 7 makes 52 due. With a
// page of 0 a change of 1 is enough, but an unchanged position is still not due. INT_MAX against
// INT_MIN needs a distance wider than 32 bits.
TEST(ScrollGeometry, ThumbTrackSentFromTheMinimumStepOn) {
    const struct {
        int position, lastSent, smallChange, page;
        bool due;
    } cases[] = {
        {45, 45, 8, 10, false}, {50, 45, 8, 10, false},
        {53, 45, 8, 10, true},  {37, 45, 8, 10, true},
        {52, 45, 8, 7, true},   {46, 45, 8, 0, true},
        {45, 45, 8, 0, false},  {INT_MAX, INT_MIN, 8, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " after " << c.lastSent);
        EXPECT_EQ(ThumbTrackDue(c.position, c.lastSent, c.smallChange, c.page), c.due);
    }
}
