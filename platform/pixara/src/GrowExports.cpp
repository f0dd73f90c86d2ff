// PixGrow, PixGrowPlane and PixOutline: the kernels of Grow.h for pictures and planes. The
// outline's alpha is made before the target is sized, so the target may be the source and a failure
// leaves it as it was.
#include <algorithm>

#include "Grow.h"
#include "Picture.h"
#include "win/guard.h"

namespace {

INT Outline(PixImage* target, PixImage* source, const BYTE colour[4], INT size) {
    PixelView from;
    if (!target || !ViewOf32(source, from) || size < 0) return 0;
    const long long width = from.width + 2LL * size, height = from.height + 2LL * size;
    if (!IsAllowedSize(width, height)) return 0;
    const std::vector<BYTE> alpha = OutlineAlpha(from, size);
    // Every pixel is written: a target that has the size already is not cleared first.
    PixelView to;
    if (!target->Create(static_cast<INT>(width), static_cast<INT>(height), 32) ||
        !ViewOf32(target, to))
        return 0;
    DrawOutline(alpha, colour, to);
    return 1;
}

BYTE ColourByte(INT value) {
    return static_cast<BYTE>(std::clamp(value, 0, 255));
}

}  // namespace

extern "C" {

INT PixGrow(PixImage* image, INT n) {
    return win::GuardedCall(0, [&] {
        PixelView view;
        if (!ViewOf32(image, view) || n < 0) return 0;
        if (n > 0) GrowAlpha(view, n);
        return 1;
    });
}

INT PixGrowPlane(BYTE* plane, INT width, INT height, INT n) {
    return win::GuardedCall(0, [&] {
        if (!plane || width <= 0 || height <= 0 || n < 0) return 0;
        GrowAlphaPlane(plane, width, height, n);
        return 1;
    });
}

INT PixOutline(PixImage* target, PixImage* source, INT red, INT green, INT blue, INT alpha,
               INT size) {
    return win::GuardedCall(0, [&] {
        const BYTE colour[4] = {ColourByte(blue), ColourByte(green), ColourByte(red),
                                ColourByte(alpha)};
        return Outline(target, source, colour, size);
    });
}
}
