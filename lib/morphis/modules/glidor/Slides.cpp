// Slides, pushes, uncovers and sharp wipes, all moving at sub-pixel precision.
#include <cmath>

#include "GlidorEffects.h"
#include "transitionkit/Move.h"
#include "transitionkit/Wipe.h"

namespace glidor {

using namespace transitionkit;

namespace {

struct Offset {
    double dx = 0;
    double dy = 0;
};

double Travelled(const TransitionParam& param, double t) {
    return ParamOrDefault(param.param2, 0, 1, 1) == 1 ? EaseInOut(t) : t;
}

// Where a picture entering from side `side` stands when `remaining` (1 .. 0) of its way is left.
Offset Entering(const Frame& frame, std::int32_t side, double remaining) {
    switch (side) {
        case 1:
            return {frame.width * remaining, 0};
        case 2:
            return {0, -frame.height * remaining};
        case 3:
            return {0, frame.height * remaining};
        default:
            return {-frame.width * remaining, 0};
    }
}

std::int32_t Side(const TransitionParam& param) {
    return ParamOrDefault(param.param1, 0, 3, 0);
}

}  // namespace

void SlideIn(const Frame& frame, const TransitionParam& param, double t) {
    const Offset b = Entering(frame, Side(param), 1.0 - Travelled(param, t));
    DrawMoved(frame.out, frame.b, b.dx, b.dy, &frame.a, frame.Whole());
}

void Uncover(const Frame& frame, const TransitionParam& param, double t) {
    const Offset a = Entering(frame, Side(param), Travelled(param, t));
    DrawMoved(frame.out, frame.a, a.dx, a.dy, &frame.b, frame.Whole());
}

void Push(const Frame& frame, const TransitionParam& param, double t) {
    const std::int32_t side = Side(param);
    const double travelled = Travelled(param, t);
    const Offset b = Entering(frame, side, 1.0 - travelled);
    const Offset a = Entering(frame, side ^ 1, travelled);  // A leaves by the opposite side
    // A is drawn where B does not cover fully, extended by its edge pixels so the seam pixel
    // holds A and B only; then B goes over it.
    Rect clipA = frame.Whole();
    switch (side) {
        case 1:
            clipA.x1 = static_cast<std::int32_t>(std::ceil(b.dx));
            break;
        case 2:
            clipA.y0 = static_cast<std::int32_t>(std::floor(b.dy + frame.height));
            break;
        case 3:
            clipA.y1 = static_cast<std::int32_t>(std::ceil(b.dy));
            break;
        default:
            clipA.x0 = static_cast<std::int32_t>(std::floor(b.dx + frame.width));
            break;
    }
    DrawMoved(frame.out, frame.a, a.dx, a.dy, nullptr, clipA);
    DrawMoved(frame.out, frame.b, b.dx, b.dy, &frame.out, frame.Whole());
}

void SharpWipe(const Frame& frame, const TransitionParam& param, double t) {
    const float w = 1.0f / frame.width, h = 1.0f / frame.height;
    LinearShape shape;
    switch (Side(param)) {
        case 1:
            shape = {-w, 0.0f, 1.0f};
            break;
        case 2:
            shape = {0.0f, h, 0.0f};
            break;
        case 3:
            shape = {0.0f, -h, 1.0f};
            break;
        default:
            shape = {w, 0.0f, 0.0f};
            break;
    }
    ComposeWipe(frame, shape, Travelled(param, t), BandWidth(0, shape.Slope()));
}

void CornerSlideIn(const Frame& frame, const TransitionParam& param, double t) {
    const std::int32_t corner = Side(param);
    const double remaining = 1.0 - Travelled(param, t);
    const double dx = (corner & 1 ? 1.0 : -1.0) * frame.width * remaining;
    const double dy = (corner & 2 ? 1.0 : -1.0) * frame.height * remaining;
    DrawMoved(frame.out, frame.b, dx, dy, &frame.a, frame.Whole());
}

}  // namespace glidor
