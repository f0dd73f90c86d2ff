// The time base of rendering: frame k of a stream at F frames per second lies at k x 1000 / F ms;
// a clip placed at p that plays L ms shows while p <= t < p + L as frame i of n (the numbers
// its sub-picture, motion and caption draw by). Pure arithmetic, shared by the timeline's and the
// clips' own streams.
#pragma once

#include "win/comlite.h"

inline constexpr double kDefaultFrameRate = 25.0;
inline constexpr INT kSmallestFrameRate = 1;
inline constexpr INT kLargestFrameRate = 120;
// Motions refuse to draw fewer frames than this.
inline constexpr INT kFewestClipFrames = 5;

// A clip's frame at a time: index of count.
struct ClipFrame {
    INT index;
    INT count;
};

// The time of frame k in milliseconds.
double FrameTimeMs(LONGLONG frame, double rate);

// Whether a clip at `position` playing `length` ms shows at `timeMs`.
bool ShowsAt(LONGLONG position, LONGLONG length, double timeMs);

// Frame round((t - p) x rate / 1000) of max(5, round(L x rate / 1000)), at most count - 1.
ClipFrame ClipFrameAt(LONGLONG position, LONGLONG length, double timeMs, double rate);

// The number of frames a stream of `lengthMs` has at `rate`: ceil(length x rate / 1000).
LONGLONG FrameCountOf(LONGLONG lengthMs, double rate);

// 100-ns units of frame k.
LONGLONG FrameStamp(LONGLONG frame, double rate);
