/*
 * Keeps a motion's key frames and control points in step through edits, and turns the path into
 * evenly timed samples. Inner key frame k sits on control point 3k with its handles at 3k - 1 and
 * 3k + 1, and the index arithmetic of inserting and deleting rests on that. An insertion first
 * runs the sampler and takes its new control point from the result, so the sampling has to come
 * before the lists change. Indexes into the control points are held to the list's size, because a
 * list read from a file may be too short for its key frames.
 */
#include "MotionData.h"

#include <algorithm>
#include <cmath>

namespace {

// Two key frames closer than this cannot be split further.
constexpr float kMinKeyFrameGap = 0.09f;
constexpr float kMaxScale = 50.0f;

// A control point placed on the 640 x 480 reference grid of the sampler.
struct GridPoint {
    int x;
    int y;
    bool operator==(const GridPoint&) const = default;
};

// Adding 0.5 before truncating rounds to the nearest grid line: x = 0.5 gives 320.5 and so 320.
GridPoint ToGrid(const MotionPoint& point) {
    return {TruncateToInt(static_cast<double>(point.x * 640.0f) + 0.5),
            TruncateToInt(static_cast<double>(point.y * 480.0f) + 0.5)};
}

bool IsFinite(const MotionPoint& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

bool IsAllowedScale(float scale) {
    return scale >= 0.0f && scale <= kMaxScale;  // false for NaN too
}

bool IsAllowedKeyFrame(const MotionKeyFrame& keyFrame) {
    return std::isfinite(keyFrame.KeyFrame) && keyFrame.alpha >= 0 && keyFrame.alpha <= 100 &&
           IsAllowedScale(keyFrame.scaleX) && IsAllowedScale(keyFrame.scaleY);
}

}  // namespace

int TruncateToInt(double value) {
    constexpr double kLimit = 1e9;
    // Tested first because std::clamp hands NaN back, and converting NaN to int is undefined.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

void MotionData::Clear() {
    points.clear();
    keyFrames.clear();
    items.clear();
}

bool MotionData::GetSegment(INT index, MotionSegment& segment) const {
    // The count is signed, so an empty list gives a limit of -1 and index 0 is refused.
    if (index < 0 || index >= KeyFrameCount() - 1) return false;
    segment.A = keyFrames[index];
    segment.B = keyFrames[index + 1];
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = 3 * static_cast<std::size_t>(index) + k;
        segment.P[k] = at < points.size() ? points[at] : MotionPoint{0.0f, 0.0f};
    }
    return true;
}

// Every check comes before the first write, so a refusal leaves the lists untouched. The outer
// control points are shared, so writing them also moves the ends of the neighbouring segments.
bool MotionData::SetSegment(INT index, const MotionSegment& segment) {
    const INT count = KeyFrameCount();
    if (index < 0 || index >= count - 1) return false;
    if (!IsAllowedKeyFrame(segment.A) || !IsAllowedKeyFrame(segment.B)) return false;
    if (segment.A.KeyFrame < 0.0f || segment.B.KeyFrame > 1.0f) return false;
    if (!std::all_of(std::begin(segment.P), std::end(segment.P), IsFinite)) return false;
    const MotionKeyFrame* given[2] = {&segment.A, &segment.B};
    for (INT k = 0; k < 2; ++k) {
        const INT at = index + k;
        MotionKeyFrame& stored = keyFrames[at];
        const float time = given[k]->KeyFrame;
        // The position tests come first and keep at - 1 and at + 1 inside the list. A is stored
        // before B, so B is compared with A's new time: with times 0, 0.3, 0.6, 1 and segment 1
        // given 0.5 and 0.4, A becomes 0.5 and B stays at 0.6.
        const bool between = at > 0 && at < count - 1 && time > keyFrames[at - 1].KeyFrame &&
                             time < keyFrames[at + 1].KeyFrame;
        if (between) stored.KeyFrame = time;
        stored.scaleX = given[k]->scaleX;
        stored.scaleY = given[k]->scaleY;
        stored.rotate = given[k]->rotate;
        stored.alpha = given[k]->alpha;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = 3 * static_cast<std::size_t>(index) + k;
        if (at < points.size()) points[at] = segment.P[k];
    }
    return true;
}

// Walks the segments with a running start index. The sample count is rounded but the next start is
// truncated, so a segment may write one entry that the next one overwrites. With count 11 and key
// frames at 0, 0.25 and 1, the first segment writes entries 0 to 2, the second starts at 2 and
// writes up to 9, and entry 10 is left alone.
void MotionData::SamplePath(INT count, MotionPoint* out) const {
    const INT keyFrameCount = KeyFrameCount();
    if (count < 1 || !out || keyFrameCount <= 0) return;
    const float scale = static_cast<float>(count - 1);
    int index = 0;
    for (INT s = 0; s + 1 < keyFrameCount; ++s) {
        MotionSegment segment;
        GetSegment(s, segment);
        const int samples =
            TruncateToInt(static_cast<double>(segment.B.KeyFrame) * scale - index + 0.5);
        GridPoint grid[4];
        std::transform(std::begin(segment.P), std::end(segment.P), grid, ToGrid);
        // A path resting on one grid point returns that point exactly, without the rounding and
        // half-cell offset of the curve branch.
        const bool onePoint = grid[1] == grid[0] && grid[2] == grid[0] && grid[3] == grid[0];
        // Only the entries inside the array: times from a file may lie anywhere.
        const long long first = std::max(0LL, -static_cast<long long>(index));
        // Worked out in long long because a start index far below zero would overflow count -
        // index in int.
        const long long last = std::min<long long>(samples, static_cast<long long>(count) - index);
        for (long long h = first; h < last; ++h) {
            MotionPoint& sample = out[index + h];
            if (onePoint) {
                sample = segment.P[0];
                continue;
            }
            // The loop runs only for h below samples, so the divisor is at least 1 and w stays
            // below 1.
            const double w = static_cast<double>(h) / samples;
            const double x = CubicBezier(w, grid[0].x, grid[1].x, grid[2].x, grid[3].x);
            const double y = CubicBezier(w, grid[0].y, grid[1].y, grid[2].y, grid[3].y);
            sample.x = static_cast<float>((x + 0.5) / 640);
            sample.y = static_cast<float>((y + 0.5) / 480);
        }
        index = TruncateToInt(segment.B.KeyFrame * scale);
    }
}

HRESULT MotionData::InsertKeyFrame(float time, INT samples) {
    // Written as a negated range test so that NaN is refused as well.
    if (!(time >= 0.0f && time <= 1.0f) || samples < 1 || samples > kMaxPathSamples) return E_FAIL;
    // The comparison is strict, so a time equal to an inner key frame finds the following one and
    // then fails the gap test with a distance of 0.
    const auto next = std::find_if(keyFrames.begin(), keyFrames.end(),
                                   [time](const MotionKeyFrame& k) { return k.KeyFrame > time; });
    if (next == keyFrames.end()) return S_OK;
    // A time before the first key frame has no key frame before it to split from.
    if (next == keyFrames.begin()) return E_FAIL;
    const std::size_t k = static_cast<std::size_t>(next - keyFrames.begin());
    const MotionKeyFrame before = keyFrames[k - 1];
    const MotionKeyFrame after = keyFrames[k];
    if (time - before.KeyFrame < kMinKeyFrameGap || after.KeyFrame - time < kMinKeyFrameGap)
        return E_FAIL;

    // Entries the sampler leaves alone (the last one, and any a file's odd times skip) hold the
    // path's end point, the position at time 1.
    const std::size_t end = 3 * (keyFrames.size() - 1);
    const MotionPoint endPoint = end < points.size() ? points[end]
                                 : points.empty()    ? MotionPoint{0.0f, 0.0f}
                                                     : points.back();
    std::vector<MotionPoint> path(static_cast<std::size_t>(samples), endPoint);
    SamplePath(samples, path.data());
    // Rounding can reach one past the end, as with one sample and time 0.5, which gives 1; the
    // clamp brings it back to 0.
    const int m =
        std::clamp(TruncateToInt(static_cast<double>(time * samples) + 0.5), 0, samples - 1);
    // The sampled point goes in three times, as the new key frame's point and both its handles.
    // For k = 1, points P0 P1 P2 P3 become P0 P1 N N N P2 P3, giving segments P0 P1 N N and N N P2
    // P3.
    const std::size_t at = std::min(3 * k - 1, points.size());
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), 3, path[m]);

    // The gap test has ruled out a zero divisor. Between times 0 and 1, a time of 0.25 gives f =
    // 0.25, and alpha going from 100 to 0 becomes 75.
    const double f = (static_cast<double>(time) - before.KeyFrame) /
                     (static_cast<double>(after.KeyFrame) - before.KeyFrame);
    MotionKeyFrame added;
    added.KeyFrame = time;
    added.alpha =
        TruncateToInt((static_cast<double>(after.alpha) - before.alpha) * f + before.alpha + 0.5);
    added.rotate = TruncateToInt((static_cast<double>(after.rotate) - before.rotate) * f +
                                 before.rotate + 0.5);
    added.scaleX = static_cast<float>(before.scaleX + f * (after.scaleX - before.scaleX));
    added.scaleY = static_cast<float>(before.scaleY + f * (after.scaleY - before.scaleY));
    keyFrames.insert(keyFrames.begin() + static_cast<std::ptrdiff_t>(k), added);
    return S_OK;
}

bool MotionData::DeleteKeyFrame(INT index) {
    if (index <= 0 || index >= KeyFrameCount() - 1) return false;
    keyFrames.erase(keyFrames.begin() + index);
    // Undoes the layout of an insertion: for index 1 of seven points, points 2, 3 and 4 go,
    // leaving P0 P1 P5 P6 as one segment with the outer handles.
    const std::size_t first = std::min(3 * static_cast<std::size_t>(index) - 1, points.size());
    const std::size_t last = std::min(first + 3, points.size());
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(first),
                 points.begin() + static_cast<std::ptrdiff_t>(last));
    return true;
}

// Only the new item's start is compared, so overlapping the items in front of it is accepted. With
// 0.5 to 1 and 0 to 0.4 listed, an item from 0.4 to 0.8 goes between them, and FindItem then picks
// it for 0.6.
bool MotionData::AddItem(const ThreeDimenItem& item) {
    const auto before = std::find_if(items.begin(), items.end(), [&](const ThreeDimenItem& old) {
        return old.EndRatio <= item.StartRatio;
    });
    if (!items.empty() && before == items.end()) return false;
    items.insert(before, item);
    return true;
}

const ThreeDimenItem* MotionData::FindItem(double ratio) const {
    if (!(ratio >= 0.0 && ratio <= 1.0)) return nullptr;
    const ThreeDimenItem* found = nullptr;
    // There is no early exit, so a later match replaces an earlier one. Spans exclude their end,
    // so ratio 1 matches only an item that ends above 1.
    for (const ThreeDimenItem& item : items)
        if (item.StartRatio <= ratio && ratio < item.EndRatio) found = &item;
    return found;
}
