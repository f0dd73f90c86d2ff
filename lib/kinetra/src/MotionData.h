// MotionData: the three lists of one motion (the path's Bezier control points, the key frames
// and the 3-D corner items) with the rules that edit and sample them. CMotionResourceObj holds one
// and answers its interfaces with these operations; the rendering and the file forms read it.
//
// Invariant kept by the edits: K key frames go with 3K - 2 control points; segment s runs from key
// frame s to s + 1 over control points 3s to 3s + 3, sharing its end points with its neighbours.
// Lists read from a file that break it are kept as they are; every operation stays within the
// lists it has. Pure data: no locking, no I/O.
#pragma once

#include <vector>

#include "kinetra/MotionInterfaces.h"

struct MotionData {
    std::vector<MotionPoint> points;
    std::vector<MotionKeyFrame> keyFrames;
    std::vector<ThreeDimenItem> items;

    INT KeyFrameCount() const { return static_cast<INT>(keyFrames.size()); }
    void Clear();

    // Key frames s and s + 1 and control points 3s to 3s + 3 (zeros where the point list ends
    // first). False unless 0 <= s < K - 1.
    bool GetSegment(INT index, MotionSegment& segment) const;
    // Replaces the segment's key-frame values and points. A key frame's time changes only when it
    // has neighbours on both sides and the new time lies strictly between theirs. Refused, with
    // nothing changed, for a segment that does not exist, times outside 0..1, alphas outside
    // 0..100, scales outside 0..50 and values that are not finite.
    bool SetSegment(INT index, const MotionSegment& segment);

    // Samples the path into out[0..count-1] on the 640 x 480 reference grid: sample j stands for
    // the time j / (count - 1); the last entry is left as it was. Writes nothing outside the
    // array, whatever the key-frame times hold.
    void SamplePath(INT count, MotionPoint* out) const;

    // Splits the segment holding `time` at the sampled path point there; E_FAIL for a time
    // outside 0..1, before the first key frame or within 0.09 of a neighbour, or a sample count
    // below 1; S_OK with nothing changed for a time at or after the last key frame.
    HRESULT InsertKeyFrame(float time, INT samples);
    // Removes an inner key frame and its three path points; false for the first and the last.
    bool DeleteKeyFrame(INT index);

    // Inserts a corner item before the first item that ends at or before its start (an empty
    // list takes it); false when there is none.
    bool AddItem(const ThreeDimenItem& item);
    // The last item in list order whose span holds the ratio (0..1); null when none does.
    const ThreeDimenItem* FindItem(double ratio) const;
};

// Largest sample count InsertKeyFrame works with (its callers use 1000).
inline constexpr INT kMaxPathSamples = 1 << 24;

// The cubic Bezier of four values at w in [0, 1]: the one curve form of the path, used by the
// sampler on the reference grid and by the drawing in the target's pixels.
inline double CubicBezier(double w, double first, double second, double third, double fourth) {
    const double v = 1 - w;
    return v * v * v * first + 3 * v * v * w * second + 3 * v * w * w * third + w * w * w * fourth;
}

// A double truncated toward zero into an int, with values past +-1e9 taken as +-1e9 and NaN as
// 0, so times and positions read from files can never overflow the conversion.
int TruncateToInt(double value);
