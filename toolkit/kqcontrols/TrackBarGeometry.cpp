#include "kqcontrols/TrackBarGeometry.h"

#include <cstdint>
#include <limits>

namespace {

// A pixel distance (up to 33 bits from int differences) times a value range (up to 33 bits) needs
// more than 64 bits at the extremes.
using Wide = __int128;

int Saturated(Wide value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(value);
}

// numerator / denominator rounded to the nearest integer, halves to even; denominator not 0.
Wide RoundedQuotient(Wide numerator, Wide denominator) {
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    Wide quotient = numerator / denominator;
    const Wide remainder = numerator % denominator;
    const Wide twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

// Min + Round(offset * (Max - Min) / span), Min when the span is 0 or less; Min left of the
// control and Max right of it.
int ValueAtX(const TTrackBarLayout& bar, int x, Wide offset, Wide span) {
    if (x < 0) return bar.Min;
    if (x > bar.Width) return bar.Max;
    if (span <= 0) return bar.Min;
    return Saturated(bar.Min + RoundedQuotient(offset * (Wide(bar.Max) - bar.Min), span));
}

// The slide span of a part: the room its left edge moves over.
Wide SlideSpan(const TTrackBarLayout& bar, const TTrackPartPos& part) {
    return Wide(bar.Width) - part.Width - part.X - part.X2;
}

// The span the ticks are spread over.
Wide TickSpan(const TTrackBarLayout& bar, const TTrackPartPos& track) {
    return Wide(bar.Width) - track.X - track.X2 - 1;
}

// The smallest value at or above Min divisible by step (step above 0).
Wide FirstTickValue(int min, int step) {
    const Wide remainder = Wide(min) % step;
    if (remainder == 0) return min;
    return remainder > 0 ? Wide(min) + step - remainder : Wide(min) - remainder;
}

}  // namespace

TTrackRect TrackRect(const TTrackBarLayout& bar, const TTrackPartPos* track) {
    if (track == nullptr) return {0, 0, bar.Width, bar.Height};
    const int bottom = track->Height > 0 ? Saturated(Wide(track->Y) + track->Height) : bar.Height;
    return {track->X, track->Y, Saturated(Wide(bar.Width) - track->X2), bottom};
}

TTrackRect SlidingPartRect(const TTrackBarLayout& bar, const TTrackPartPos* part, int value) {
    if (part == nullptr) return {};
    const Wide range = Wide(bar.Max) - bar.Min;
    const Wide left =
        range == 0
            ? Wide(part->X)
            : part->X + RoundedQuotient((Wide(value) - bar.Min) * SlideSpan(bar, *part), range);
    return {Saturated(left), part->Y, Saturated(left + part->Width),
            Saturated(Wide(part->Y) + part->Height)};
}

int PositionAtX(const TTrackBarLayout& bar, const TTrackPartPos* thumb, int x) {
    if (thumb == nullptr) return ValueAtX(bar, x, Wide(x) - 1, Wide(bar.Width) - 2);
    return ValueAtX(bar, x, Wide(x) - thumb->X - thumb->Width / 2, SlideSpan(bar, *thumb));
}

int CutPositionAtX(const TTrackBarLayout& bar, const TTrackPartPos& button, int x) {
    return ValueAtX(bar, x, Wide(x) - button.X, SlideSpan(bar, button));
}

TTickColumn TickColumn(const TTrackBarLayout& bar, const TTrackPartPos& track,
                       int trackImageHeight) {
    if (track.Y > 0) return {0, track.Y - 1};
    if (track.Y2 > 0) {
        const int length = track.Y2 - 1;
        return {Saturated(Wide(bar.Height) - length), length};
    }
    if (track.Height > 0) return {track.Height, Saturated(Wide(bar.Height) - track.Height - 2)};
    return {2, Saturated(Wide(trackImageHeight) - 2)};
}

int TickX(const TTrackBarLayout& bar, const TTrackPartPos& track, int value) {
    const Wide range = Wide(bar.Max) - bar.Min;
    if (range == 0) return track.X;
    // Integer division truncates towards zero, as the column does.
    return Saturated(track.X + (Wide(value) - bar.Min) * TickSpan(bar, track) / range);
}

void ForEachTick(const TTrackBarLayout& bar, const TTrackPartPos& track, int step,
                 const std::function<void(int x, int value)>& visit) {
    if (bar.Max < bar.Min || step < 1) return;
    for (Wide value = FirstTickValue(bar.Min, step); value <= bar.Max; value += step)
        visit(TickX(bar, track, int(value)), int(value));
}

std::vector<int> TickColumnsX(const TTrackBarLayout& bar, const TTrackPartPos& track, int step) {
    std::vector<int> columns;
    if (bar.Max < bar.Min || step < 1) return columns;
    const Wide first = FirstTickValue(bar.Min, step);
    if (first > bar.Max) return columns;
    const Wide range = Wide(bar.Max) - bar.Min;
    const Wide span = TickSpan(bar, track);
    const Wide reach = span < 0 ? -span : span;
    if (range == 0 || reach == 0) return {track.X};
    // A tick's column is X + sign(span) * floor(offset * reach / range) with offset = value - Min;
    // from each tick, jump to the first tick whose floor is larger.
    for (Wide value = first; value <= bar.Max;) {
        const Wide steps = (value - bar.Min) * reach / range;
        columns.push_back(Saturated(track.X + (span < 0 ? -steps : steps)));
        const Wide nextOffset = ((steps + 1) * range + reach - 1) / reach;
        const Wide behind = bar.Min + nextOffset - first;
        value = first + (behind + step - 1) / step * step;
    }
    return columns;
}
