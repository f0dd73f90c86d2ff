// The geometry of the skinned scroll bars, free of any window system: the metrics of a bar
// (arrow squares, track, thumb size and offset) from its length and scroll information, the zone
// under a coordinate along the bar, the rectangles of its parts, and the position a dragged
// thumb stands for. Two flavours share it: the bars painted over the scroll bars of scrolling
// windows (TNCScrollBar, "non-client" here) and the stand-alone scroll bar control
// (TKQScrollBar); they differ in the thumb's minimum length and in how a thumb offset maps back
// to a position. Every product of a range and a length is taken in 64 bits, so the whole 32-bit
// range works on any bar.
#pragma once

#include <optional>

// The scroll information a bar is drawn from. Position is the tracked position while the thumb
// is being dragged, else the position.
struct TScrollValues {
    int Min = 0;
    int Max = 0;
    int Page = 0;
    int Position = 0;
};

// Lengths along the bar, in pixels from its first end.
struct TScrollBarMetrics {
    // Each arrow square: the system arrow length, or half the bar when the bar is shorter than
    // two arrows.
    int ArrowLength = 0;
    // The bar length less two system arrow lengths, at least 0.
    int TrackLength = 0;
    int ThumbSize = 0;
    // The thumb's start within the track (0 .. TrackLength - ThumbSize).
    int ThumbOffset = 0;
    // The range holds more than one position and the page does not cover it.
    bool Scrollable = false;
};

// The minimum thumb lengths of the two flavours.
inline constexpr int NonClientMinimumThumb = 16;
inline constexpr int ScrollBarMinimumThumb = 24;

// The metrics of a window's skinned bar: a page of 0 gives the system thumb size, else the
// page's share of the track, at least NonClientMinimumThumb.
TScrollBarMetrics NonClientBarMetrics(int barLength, int systemArrowLength, int systemThumbSize,
                                      const TScrollValues& values);
// The metrics of the scroll bar control, as above with ScrollBarMinimumThumb; none when the range
// (Max - Min) exceeds 0x7FFFFFFE: the control then keeps the metrics it had.
std::optional<TScrollBarMetrics> ScrollBarMetrics(int barLength, int buttonLength,
                                                  int systemThumbSize, const TScrollValues& values);

// The zones along a bar; each value is the scroll code a click on it sends (line up, line down,
// page up, page down, thumb track).
enum TScrollZone : int {
    szOutside = -1,
    szFirstArrow = 0,
    szSecondArrow = 1,
    szPageBefore = 2,
    szPageAfter = 3,
    szThumb = 5,
};

// The zone under coordinate `along` (pixels from the bar's first end).
TScrollZone ScrollZoneAt(const TScrollBarMetrics& metrics, int along);

// Part codes of a window's bars (pressed and hot part): 0 none, 1 left arrow, 2 right arrow,
// 3 up arrow, 4 down arrow, 5 horizontal thumb, 6 vertical thumb.
int NonClientPartCode(TScrollZone zone, bool vertical);

struct TScrollRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TScrollRect&) const = default;
};

// The rectangles of a bar's parts in the bar's own coordinates (thickness across it). The track
// lies between the arrow squares and is split by the thumb into the two page zones; the skin's
// track part itself is painted over the whole bar. ThumbShown: the thumb is shorter than the
// track and not empty (the control also needs to be enabled, a window's bar to be scrollable).
struct TScrollBarParts {
    TScrollRect FirstArrow;
    TScrollRect SecondArrow;
    TScrollRect Track;
    TScrollRect PageBefore;
    TScrollRect Thumb;
    TScrollRect PageAfter;
    bool ThumbShown = false;
};
TScrollBarParts ScrollBarParts(const TScrollBarMetrics& metrics, bool vertical, int thickness);

// The thumb offset after the cursor moved `travel` pixels along the bar since the drag started
// at `startOffset`: kept within 0 .. TrackLength - ThumbSize.
int DraggedThumbOffset(const TScrollBarMetrics& metrics, int startOffset, int travel);
// The position a window's bar reports for a dragged thumb offset: Min plus the offset's share of
// top - Min, where top is Max - Page + 1 with a page, else Max; top from the track's end on;
// never below Min.
int NonClientDragPosition(const TScrollBarMetrics& metrics, const TScrollValues& values,
                          int offset);
// The position the scroll bar control reports for a dragged thumb offset: Min plus the offset's
// share of the whole range (Max - Min + 1) over the track; Max from the track's end on; within
// Min..Max.
int ScrollBarDragPosition(const TScrollBarMetrics& metrics, const TScrollValues& values,
                          int offset);
// Whether the scroll bar control sends a thumb-track message for a dragged position: it differs
// from the last one sent by at least the smaller of the small change and the page (a page of 0
// sends every change).
bool ThumbTrackDue(int position, int lastSent, int smallChange, int pageSize);
