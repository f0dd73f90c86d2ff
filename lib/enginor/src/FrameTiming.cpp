/*
 * Converts between milliseconds, frame numbers and 100-ns stamps, each result computed straight
 * from its arguments, so rounding never builds up from frame to frame.
 */
#include "FrameTiming.h"

#include <algorithm>
#include <cmath>

double FrameTimeMs(LONGLONG frame, double rate) {
    return static_cast<double>(frame) * 1000.0 / rate;
}

bool ShowsAt(LONGLONG position, LONGLONG length, double timeMs) {
    return length > 0 && static_cast<double>(position) <= timeMs &&
           timeMs < static_cast<double>(position + length);
}

ClipFrame ClipFrameAt(LONGLONG position, LONGLONG length, double timeMs, double rate) {
    // A time before the clip's start counts as its first frame.
    const double elapsed = std::max(0.0, timeMs - static_cast<double>(position));
    const INT count =
        std::max<INT>(kFewestClipFrames,
                      static_cast<INT>(std::llround(static_cast<double>(length) * rate / 1000.0)));
    const INT index = static_cast<INT>(std::llround(elapsed * rate / 1000.0));
    // Rounding can reach one past the end: 1990 ms into a 2000 ms clip at 25 gives 49.75, so 50,
    // which is held to 49 of 50.
    return {std::min(index, count - 1), count};
}

LONGLONG FrameCountOf(LONGLONG lengthMs, double rate) {
    // A started frame counts whole: 1001 ms at 25 is 25.025 and gives 26.
    if (lengthMs <= 0) return 0;
    // The product is exact for whole rates; a tiny margin keeps 40 ms x 25 from becoming 1.0000001.
    return static_cast<LONGLONG>(std::ceil(static_cast<double>(lengthMs) * rate / 1000.0 - 1e-9));
}

LONGLONG FrameStamp(LONGLONG frame, double rate) {
    return static_cast<LONGLONG>(std::llround(static_cast<double>(frame) * 1.0e7 / rate));
}
