// PixGrow and PixOutline: the kernels of Grow.h for pictures, the outline made in a new picture
// of the grown size and then copied into the target (which may be the source).
#include <algorithm>
#include <memory>

#include "Grow.h"
#include "Picture.h"
#include "win/guard.h"

namespace {

INT Outline(PixImage* target, PixImage* source, const BYTE colour[4], INT size) {
    PixelView from;
    if (!target || !ViewOf32(source, from) || size < 0) return 0;
    const long long width = from.width + 2LL * size, height = from.height + 2LL * size;
    if (!IsAllowedSize(width, height)) return 0;
    std::unique_ptr<CPicture> outline(
        NewPicture32(static_cast<INT>(width), static_cast<INT>(height)));
    if (!outline) return 0;
    DrawOutline(
        from, colour, size,
        {outline->m_pixels, static_cast<INT>(width), static_cast<INT>(height), outline->m_stride});
    return PixCopy(target, outline.get());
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

INT PixOutline(PixImage* target, PixImage* source, INT red, INT green, INT blue, INT alpha,
               INT size) {
    return win::GuardedCall(0, [&] {
        const BYTE colour[4] = {ColourByte(blue), ColourByte(green), ColourByte(red),
                                ColourByte(alpha)};
        return Outline(target, source, colour, size);
    });
}
}
