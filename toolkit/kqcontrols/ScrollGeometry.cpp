/*
 * Computes scroll bar layout from lengths and scroll values, and turns dragged thumb offsets back
 * into positions. BarMetrics does the shared work for both kinds of bar, and its result feeds hit
 * testing, part rectangles and drag handling. The functions keep no state, so a caller has to pass
 * the same metrics to hit testing and drawing for them to agree. Intermediate sums and products
 * are widened to 64 bits where 32-bit inputs could overflow.
 */
#include "kqcontrols/ScrollGeometry.h"

#include <algorithm>
#include <cstdint>

namespace {

// a * b / c rounded half away from zero, for a, b >= 0 and c > 0. The callers' factors are a
// range (below 2^33) and a length in pixels (below 2^31), so the product fits 64 bits.
std::int64_t MulDivRounded(std::int64_t a, std::int64_t b, std::int64_t c) {
    // For 7 * 10 / 4 the quotient is 17 and the remainder 2; twice the remainder reaches 4, so the
    // result is 18.
    const std::int64_t product = a * b;
    const std::int64_t quotient = product / c;
    return 2 * (product % c) >= c ? quotient + 1 : quotient;
}

// The number of positions the bar covers (Max - Min + 1); a reversed range counts as one.
std::int64_t PositionCount(const TScrollValues& values) {
    // Max is widened before the subtraction, since a full 32-bit range has 2^32 positions.
    return std::max<std::int64_t>(1, std::int64_t{values.Max} - values.Min + 1);
}

// A negative page counts as no page.
int PageOf(const TScrollValues& values) {
    return std::max(values.Page, 0);
}

int ClampToRange(std::int64_t position, const TScrollValues& values) {
    // The lower bound is applied last, so a reversed range yields Min; std::clamp would be
    // undefined there.
    return static_cast<int>(
        std::max<std::int64_t>(values.Min, std::min<std::int64_t>(position, values.Max)));
}

TScrollBarMetrics BarMetrics(int barLength, int arrowLength, int defaultThumb, int minimumThumb,
                             const TScrollValues& values) {
    TScrollBarMetrics metrics;
    const int length = std::max(barLength, 0);
    const int arrow = std::max(arrowLength, 0);
    metrics.ArrowLength = std::min(arrow, length / 2);
    metrics.TrackLength =
        static_cast<int>(std::max<std::int64_t>(0, std::int64_t{length} - 2 * std::int64_t{arrow}));
    const int track = metrics.TrackLength;
    const std::int64_t count = PositionCount(values);
    const int page = PageOf(values);
    metrics.Scrollable = values.Max > values.Min && page < count;

    // With range 0..99, page 10 and a track of 200, the page's share is 20 pixels, which a minimum
    // of 24 raises to 24. The minimum does not apply to the default thumb, but the clamp below
    // holds both within the track.
    std::int64_t thumb =
        page == 0 ? defaultThumb
                  : std::max<std::int64_t>(MulDivRounded(page, track, count), minimumThumb);
    metrics.ThumbSize = static_cast<int>(std::clamp<std::int64_t>(thumb, 0, track));
    if (page >= count) {
        // A page covering the range: the thumb sits at the start, one pixel short of the track
        // when the page is exactly the range.
        if (page == count) metrics.ThumbSize = std::max(metrics.ThumbSize - 1, 0);
        return metrics;
    }
    // Past the early return count - page is positive, so the division is valid. Continuing with a
    // thumb of 24, travel is 176 and position 45 gives 45 * 176 / 90 = 88. Positions beyond the
    // last full page are capped at the end of the travel.
    const std::int64_t travel = track - metrics.ThumbSize;
    const std::int64_t steps = std::int64_t{ClampToRange(values.Position, values)} - values.Min;
    metrics.ThumbOffset =
        static_cast<int>(std::min(MulDivRounded(steps, travel, count - page), travel));
    return metrics;
}

}  // namespace

TScrollBarMetrics NonClientBarMetrics(int barLength, int systemArrowLength, int systemThumbSize,
                                      const TScrollValues& values) {
    return BarMetrics(barLength, systemArrowLength, systemThumbSize, NonClientMinimumThumb, values);
}

std::optional<TScrollBarMetrics> ScrollBarMetrics(int barLength, int buttonLength,
                                                  int systemThumbSize,
                                                  const TScrollValues& values) {
    if (std::int64_t{values.Max} - values.Min > 0x7FFFFFFE) return std::nullopt;
    return BarMetrics(barLength, buttonLength, systemThumbSize, ScrollBarMinimumThumb, values);
}

// The tests run in order along the bar and each zone excludes its end. With arrows of 17, a track
// of 166 and a thumb of 24 at offset 40, the thumb covers 57..80 and the second arrow 183..199.
TScrollZone ScrollZoneAt(const TScrollBarMetrics& metrics, int along) {
    const int arrow = metrics.ArrowLength;
    const int thumbStart = arrow + metrics.ThumbOffset;
    if (along < 0) return szOutside;
    if (along < arrow) return szFirstArrow;
    if (along < thumbStart) return szPageBefore;
    if (along < thumbStart + metrics.ThumbSize) return szThumb;
    if (along < arrow + metrics.TrackLength) return szPageAfter;
    if (along < 2 * arrow + metrics.TrackLength) return szSecondArrow;
    return szOutside;
}

// The page zones and the outside have no part code and give 0.
int NonClientPartCode(TScrollZone zone, bool vertical) {
    switch (zone) {
        case szFirstArrow:
            return vertical ? 3 : 1;
        case szSecondArrow:
            return vertical ? 4 : 2;
        case szThumb:
            return vertical ? 6 : 5;
        default:
            return 0;
    }
}

namespace {

// The rectangle of the span start..end along the bar.
TScrollRect SpanRect(int start, int end, bool vertical, int thickness) {
    if (vertical) return {0, start, thickness, end};
    return {start, 0, end, thickness};
}

}  // namespace

TScrollBarParts ScrollBarParts(const TScrollBarMetrics& metrics, bool vertical, int thickness) {
    const int arrow = metrics.ArrowLength;
    const int trackEnd = arrow + metrics.TrackLength;
    const int thumbStart = arrow + metrics.ThumbOffset;
    const int thumbEnd = thumbStart + metrics.ThumbSize;
    TScrollBarParts parts;
    parts.FirstArrow = SpanRect(0, arrow, vertical, thickness);
    parts.SecondArrow = SpanRect(trackEnd, trackEnd + arrow, vertical, thickness);
    parts.Track = SpanRect(arrow, trackEnd, vertical, thickness);
    parts.PageBefore = SpanRect(arrow, thumbStart, vertical, thickness);
    parts.Thumb = SpanRect(thumbStart, thumbEnd, vertical, thickness);
    parts.PageAfter = SpanRect(thumbEnd, trackEnd, vertical, thickness);
    // A page equal to the range leaves the thumb one pixel short of the track, so it still shows;
    // a larger page fills the track and hides it.
    parts.ThumbShown = metrics.ThumbSize > 0 && metrics.ThumbSize < metrics.TrackLength;
    return parts;
}

int DraggedThumbOffset(const TScrollBarMetrics& metrics, int startOffset, int travel) {
    // The lower limit of 0 keeps the clamp's bounds in order, and the 64-bit sum keeps a large
    // travel from overflowing.
    const std::int64_t last = std::max(metrics.TrackLength - metrics.ThumbSize, 0);
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{startOffset} + travel, 0, last));
}

int NonClientDragPosition(const TScrollBarMetrics& metrics, const TScrollValues& values,
                          int offset) {
    const int page = PageOf(values);
    const std::int64_t top = page != 0 ? std::int64_t{values.Max} - page + 1 : values.Max;
    const std::int64_t travel = metrics.TrackLength - metrics.ThumbSize;
    const int along = std::max(offset, 0);
    if (top <= values.Min) return values.Min;
    // This return also covers a travel of zero or less, as along is at least 0, so the division
    // below has a positive divisor. For range 0..99, page 10 and travel 176, top is 90 and offset
    // 88 gives 45.
    if (along >= travel) return static_cast<int>(top);
    const std::int64_t share = MulDivRounded(along, top - values.Min, travel);
    return static_cast<int>(values.Min + share);
}

int ScrollBarDragPosition(const TScrollBarMetrics& metrics, const TScrollValues& values,
                          int offset) {
    const std::int64_t travel = metrics.TrackLength - metrics.ThumbSize;
    const int along = std::max(offset, 0);
    // Returning here means the track is longer than 0 in the division below. Offset 88 on a track
    // of 200 over 0..99 gives 88 * 100 / 200 = 44.
    if (along >= travel) return ClampToRange(values.Max, values);
    const std::int64_t share = MulDivRounded(along, PositionCount(values), metrics.TrackLength);
    return ClampToRange(values.Min + share, values);
}

bool ThumbTrackDue(int position, int lastSent, int smallChange, int pageSize) {
    // With a small change of 5 and a page of 3, a move of 3 is enough. The distance test still
    // suppresses repeats when the step is 0.
    const std::int64_t step = std::min(smallChange, pageSize);
    const std::int64_t distance = std::int64_t{position} - lastSent;
    return distance != 0 && std::max(distance, -distance) >= step;
}
