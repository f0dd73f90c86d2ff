#include "MotionFrame.h"

#include <algorithm>

namespace {

constexpr INT kMinFrameCount = 5;

// The first segment whose end key frame lies at or after the frame.
bool FindSegment(const MotionData& motion, INT index, float last, INT& segment) {
    for (INT s = 0; s + 1 < motion.KeyFrameCount(); ++s) {
        if (index <= TruncateToInt(motion.keyFrames[s + 1].KeyFrame * last + 0.5)) {
            segment = s;
            return true;
        }
    }
    return false;
}

// A path that stays on one spot (to a thousandth of the frame) puts the picture on its first
// point without evaluating the curve.
bool StaysOnOneSpot(const MotionSegment& segment) {
    auto thousandths = [](float value) { return TruncateToInt(value * 1000.0f); };
    for (int k = 1; k < 4; ++k) {
        if (thousandths(segment.P[k].x) != thousandths(segment.P[0].x) ||
            thousandths(segment.P[k].y) != thousandths(segment.P[0].y))
            return false;
    }
    return true;
}

void PlaceCentre(const MotionSegment& segment, double u, float width, float height,
                 MotionFrame& frame) {
    // The centre is used unrounded: the image library draws at fractional positions, so a slow
    // pan moves the picture by fractions of a pixel instead of in whole-pixel steps.
    if (StaysOnOneSpot(segment)) {
        frame.centreX = width * segment.P[0].x;
        frame.centreY = height * segment.P[0].y;
        return;
    }
    const MotionPoint* p = segment.P;
    frame.centreX = static_cast<float>(
        CubicBezier(u, width * p[0].x, width * p[1].x, width * p[2].x, width * p[3].x));
    frame.centreY = static_cast<float>(
        CubicBezier(u, height * p[0].y, height * p[1].y, height * p[2].y, height * p[3].y));
}

void InterpolateKeyFrames(const MotionSegment& segment, double u, MotionFrame& frame) {
    const MotionKeyFrame& a = segment.A;
    const MotionKeyFrame& b = segment.B;
    frame.rotation = a.rotate + u * (static_cast<double>(b.rotate) - a.rotate);
    frame.scaleX = a.scaleX + u * (b.scaleX - a.scaleX);
    frame.scaleY = a.scaleY + u * (b.scaleY - a.scaleY);
    const int alpha = TruncateToInt(a.alpha + u * (static_cast<double>(b.alpha) - a.alpha) + 0.5);
    frame.alpha = alpha < 0 ? 0 : alpha > 100 ? 100 : alpha;
}

// The source's corners moved along the 3-D item, in source pixels.
void InterpolateCorners(const ThreeDimenItem& item, double ratio, INT width, INT height,
                        double quad[8]) {
    const double g = (ratio - item.StartRatio) / (item.EndRatio - item.StartRatio);
    const double* start = &item.StartPos.LeftBottomX;
    const double* end = &item.EndPos.LeftBottomX;
    for (int k = 0; k < 8; ++k) {
        const double size = k % 2 == 0 ? width : height;
        quad[k] = size * (start[k] + g * (end[k] - start[k]));
    }
}

}  // namespace

bool PlaceMotionFrame(const MotionData& motion, INT index, INT count, INT targetWidth,
                      INT targetHeight, INT sourceWidth, INT sourceHeight, MotionFrame& frame) {
    if (index < 0 || count < kMinFrameCount) return false;
    if (index > count - 1) index = count - 1;
    const float last = static_cast<float>(count - 1);
    if (motion.KeyFrameCount() <= 0 || !FindSegment(motion, index, last, frame.segment))
        return false;
    MotionSegment segment;
    motion.GetSegment(frame.segment, segment);

    const int start = TruncateToInt(last * segment.A.KeyFrame);
    const int span = TruncateToInt(last * segment.B.KeyFrame - start + 0.5);
    // A second key frame less than half a frame after the first leaves frame 0 a span of 0.
    frame.u = span == 0 ? 0.0 : static_cast<double>(index - start) / span;

    PlaceCentre(segment, frame.u, static_cast<float>(targetWidth), static_cast<float>(targetHeight),
                frame);
    InterpolateKeyFrames(segment, frame.u, frame);

    // The source rectangle, unless a 3-D item warps it.
    const double ratio = static_cast<double>(index) / count;
    const ThreeDimenItem* item = motion.FindItem(ratio);
    frame.warped = item != nullptr;
    const double rectangle[8] = {0,
                                 0,
                                 static_cast<double>(sourceWidth),
                                 0,
                                 static_cast<double>(sourceWidth),
                                 static_cast<double>(sourceHeight),
                                 0,
                                 static_cast<double>(sourceHeight)};
    std::copy(rectangle, rectangle + 8, frame.quad);
    if (item) InterpolateCorners(*item, ratio, sourceWidth, sourceHeight, frame.quad);

    // The image library centres the drawn picture on column x + w / 2 and, counted from the
    // bottom row, row h / 2 - y: these put the source's centre on the path's point.
    const double width = targetWidth, height = targetHeight;
    frame.x = frame.centreX - width / 2 + (width - sourceWidth) / 2;
    frame.y = frame.centreY - height / 2 - (height - sourceHeight) / 2;
    return true;
}
