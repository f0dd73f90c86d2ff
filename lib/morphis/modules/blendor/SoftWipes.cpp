// Soft-edged wipes: picture B spreads over picture A behind a soft front of a given shape.
//
// param1 of every wipe: the softness of the front, thousandths of the wipe's travel (0..1000);
// 0 gives a sharp edge that is still anti-aliased.
// param2: the number of slats of the blinds (1..100); unused by the other wipes.
#include <cmath>
#include <numbers>

#include "BlendorEffects.h"
#include "transitionkit/Wipe.h"

namespace blendor {

using namespace transitionkit;

namespace {

constexpr std::int32_t kDefaultSoftness = 150;

float Softness(const TransitionParam& param) {
    return static_cast<float>(ParamOrDefault(param.param1, 0, 1000, kDefaultSoftness));
}

template <class Shape>
void Wipe(const Frame& frame, const TransitionParam& param, double t, const Shape& shape) {
    ComposeWipe(frame, shape, t,
                BandWidth(static_cast<std::int32_t>(Softness(param)), shape.Slope()));
}

template <Norm kNorm>
CentredShape<kNorm> Centred(const Frame& frame, float kx, float ky, bool closing) {
    CentredShape<kNorm> shape;
    shape.cx = frame.width * 0.5f, shape.cy = frame.height * 0.5f;
    shape.kx = kx, shape.ky = ky;
    if (closing) shape.c = 1.0f, shape.sign = -1.0f;
    return shape;
}

// The angle of a point seen from the centre, clockwise from 12 o'clock, as a fraction of a turn.
// A branch-free arctangent (error below 1e-5 rad) keeps the band cheap to draw.
float TurnOf(float dx, float dy) {
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    const float a = std::min(ax, ay) / std::max(std::max(ax, ay), 1e-20f);
    const float s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    if (ay > ax) r = std::numbers::pi_v<float> / 2 - r;
    // r is now the angle of (|dx|, |dy|) from the horizontal; turn it into the clock angle.
    float angle = dy <= 0 ? std::numbers::pi_v<float> / 2 - r : std::numbers::pi_v<float> / 2 + r;
    if (dx < 0) angle = 2 * std::numbers::pi_v<float> - angle;
    return angle / (2 * std::numbers::pi_v<float>);
}

// v = the clock angle of the pixel: B sweeps in clockwise from 12 o'clock.
struct ClockShape {
    float cx = 0, cy = 0, slope = 0;

    float At(float x, float y) const { return TurnOf(x - cx, y - cy); }
    ValueRange Over(float x0, float y0, float x1, float y1) const {
        // A block on the 12 o'clock ray (or holding the centre) sees every angle.
        if (x0 <= cx && x1 >= cx && y0 <= cy) return {0.0f, 1.0f};
        // Otherwise the angles it spans are those of its corners.
        float low = 1.0f, high = 0.0f;
        for (const float x : {x0, x1}) {
            for (const float y : {y0, y1}) {
                const float v = At(x, y);
                low = std::min(low, v), high = std::max(high, v);
            }
        }
        return {low, high};
    }
    float Slope() const { return slope; }
    bool SameOnEveryRow() const { return false; }
};

// v = the position inside the pixel's slat: every slat wipes at once, along the axis.
struct BlindsShape {
    float slat = 1;       // pixels
    bool across = false;  // false: horizontal slats wiping down; true: vertical ones wiping right

    float At(float x, float y) const {
        const float p = (across ? x : y) / slat;
        return p - FloorOf(p);
    }
    ValueRange Over(float x0, float y0, float x1, float y1) const {
        const float p0 = (across ? x0 : y0) / slat, p1 = (across ? x1 : y1) / slat;
        if (FloorOf(p0) != FloorOf(p1)) return {0.0f, 1.0f};
        return {p0 - FloorOf(p0), p1 - FloorOf(p1)};
    }
    float Slope() const { return 1.0f / slat; }
    bool SameOnEveryRow() const { return across; }
};

BlindsShape Blinds(const Frame& frame, const TransitionParam& param, bool across) {
    const std::int32_t slats = ParamOrDefault(param.param2, 1, 100, 8);
    return {static_cast<float>(across ? frame.width : frame.height) / slats, across};
}

}  // namespace

void WipeLeftToRight(const Frame& frame, const TransitionParam& param, double t) {
    Wipe(frame, param, t, LinearShape{1.0f / frame.width, 0.0f, 0.0f});
}

void WipeRightToLeft(const Frame& frame, const TransitionParam& param, double t) {
    Wipe(frame, param, t, LinearShape{-1.0f / frame.width, 0.0f, 1.0f});
}

void WipeTopToBottom(const Frame& frame, const TransitionParam& param, double t) {
    Wipe(frame, param, t, LinearShape{0.0f, 1.0f / frame.height, 0.0f});
}

void WipeBottomToTop(const Frame& frame, const TransitionParam& param, double t) {
    Wipe(frame, param, t, LinearShape{0.0f, -1.0f / frame.height, 1.0f});
}

void CircleOpen(const Frame& frame, const TransitionParam& param, double t) {
    const float reach = 1.0f / std::hypot(frame.width * 0.5f, frame.height * 0.5f);
    Wipe(frame, param, t, Centred<Norm::kRound>(frame, reach, reach, false));
}

void CircleClose(const Frame& frame, const TransitionParam& param, double t) {
    const float reach = 1.0f / std::hypot(frame.width * 0.5f, frame.height * 0.5f);
    Wipe(frame, param, t, Centred<Norm::kRound>(frame, reach, reach, true));
}

void DiamondOpen(const Frame& frame, const TransitionParam& param, double t) {
    Wipe(frame, param, t,
         Centred<Norm::kDiamond>(frame, 1.0f / frame.width, 1.0f / frame.height, false));
}

void BoxOpen(const Frame& frame, const TransitionParam& param, double t) {
    Wipe(frame, param, t,
         Centred<Norm::kBox>(frame, 2.0f / frame.width, 2.0f / frame.height, false));
}

void BarnDoorsOpen(const Frame& frame, const TransitionParam& param, double t) {
    Wipe(frame, param, t, Centred<Norm::kBox>(frame, 2.0f / frame.width, 0.0f, false));
}

void BarnDoorsClose(const Frame& frame, const TransitionParam& param, double t) {
    Wipe(frame, param, t, Centred<Norm::kBox>(frame, 2.0f / frame.width, 0.0f, true));
}

void ClockSweep(const Frame& frame, const TransitionParam& param, double t) {
    // One pixel of arc a third of the way out from the centre.
    const float slope = 3.0f / (std::numbers::pi_v<float> * std::min(frame.width, frame.height));
    Wipe(frame, param, t, ClockShape{frame.width * 0.5f, frame.height * 0.5f, slope});
}

void HorizontalBlinds(const Frame& frame, const TransitionParam& param, double t) {
    Wipe(frame, param, t, Blinds(frame, param, false));
}

void VerticalBlinds(const Frame& frame, const TransitionParam& param, double t) {
    Wipe(frame, param, t, Blinds(frame, param, true));
}

}  // namespace blendor
