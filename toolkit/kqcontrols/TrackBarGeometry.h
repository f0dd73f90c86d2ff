// The geometry of the video track bar, free of drawing and of the window system: the rectangle the
// track is drawn in, where a sliding part (the thumb or a cut button) lies for a value, which value
// a mouse x stands for, and where the tick marks fall. The track bar control paints and hit-tests
// with these functions; the played and unplayed halves of the track are split by the progress
// drawing itself.
//
// Arithmetic: a pixel distance times a value range is taken in wide integers, so a millisecond
// range on a wide bar (7,200,000 x 1,000) does not overflow. Values are rounded to the nearest,
// halves to even; tick columns are truncated towards zero. A pixel span of 0 or less maps every
// mouse x inside the bar to Min. Results beyond the int range are held at its ends.
#pragma once

#include <functional>
#include <vector>

// The placement values a skin part's Position element gives the track bar: left inset X, top Y,
// right inset X2, Y2 (the room below the track), Width and Height.
struct TTrackPartPos {
    int X = 0;
    int Y = 0;
    int X2 = 0;
    int Y2 = 0;
    int Width = 0;
    int Height = 0;
};

// What the geometry needs of the control: its client size and its value range.
struct TTrackBarLayout {
    int Width = 0;
    int Height = 0;
    int Min = 0;
    int Max = 100;
};

// A rectangle without its right and bottom edges.
struct TTrackRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TTrackRect&) const = default;
};

// The rectangle the track is drawn in. With a track part (one that has both track states): the
// client inset by X on the left and X2 on the right, from Y down to Y + Height (to the bottom when
// the part's Height is 0). Without one (nullptr): the whole client.
TTrackRect TrackRect(const TTrackBarLayout& bar, const TTrackPartPos* track);

// Where a sliding part lies for `value` (the thumb for Position, a cut button for its cut value):
// left = X + Round((value - Min) * (Width - W - X - X2) / (Max - Min)), or X when Max = Min;
// Width x Height from Y down. Empty without a part (nullptr).
TTrackRect SlidingPartRect(const TTrackBarLayout& bar, const TTrackPartPos* part, int value);

// The value a mouse x stands for on thumb drags and track clicks: Min left of the control, Max
// right of it; with a thumb part the mouse is the thumb's centre, Min + Round((x - X - W div 2) *
// (Max - Min) / (Width - W - X - X2)); without one (nullptr) Min + Round((x - 1) * (Max - Min) /
// (Width - 2)). Inside the control a divisor of 0 or less gives Min. The result is not clamped to
// Min..Max: setting the position does that.
int PositionAtX(const TTrackBarLayout& bar, const TTrackPartPos* thumb, int x);

// The value a mouse x stands for on a cut button's drag, the mouse being the button's left edge:
// Min left of the control, Max right of it, else Min + Round((x - X) * (Max - Min) / (Width - W -
// X - X2)), Min when that divisor is 0 or less. Not clamped: the cut setters ignore values outside
// Min..Max, so a drag past the insets leaves the cut where it was.
int CutPositionAtX(const TTrackBarLayout& bar, const TTrackPartPos& button, int x);

// The column a tick is drawn in: from Top down over Length pixels.
struct TTickColumn {
    int Top = 0;
    int Length = 0;
};

// The tick column chosen from the track part's placement: above the track when its Y is above 0,
// below it when Y2 is, under the part's Height when that is set, else from 2 over the track image's
// height (`trackImageHeight`, the height of the track's first state) less 2.
TTickColumn TickColumn(const TTrackBarLayout& bar, const TTrackPartPos& track,
                       int trackImageHeight);

// The x of the tick for `value`: X + Trunc((value - Min) * (Width - X - X2 - 1) / (Max - Min)),
// X when Max = Min.
int TickX(const TTrackBarLayout& bar, const TTrackPartPos& track, int value);

// Calls `visit(x, value)` for every value from Min to Max with value mod step = 0 (the signed
// remainder), in rising order; nothing when Max < Min or step < 1. Owner-drawn ticks are asked
// one by one this way.
void ForEachTick(const TTrackBarLayout& bar, const TTrackPartPos& track, int step,
                 const std::function<void(int x, int value)>& visit);

// The distinct x of the ticks ForEachTick visits, each once, in the order they are visited. The
// work is bounded by the number of columns, not of values, so a millisecond range with step 1
// costs no more than the bar is wide.
std::vector<int> TickColumnsX(const TTrackBarLayout& bar, const TTrackPartPos& track, int step);
