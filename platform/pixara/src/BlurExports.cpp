// PixBlur and PixBlurPlane: the box blur of BoxBlur.h for pictures and alpha planes, with the
// radius cut to the picture's size, radius 0 as a copy, and pictures blurred in place through a
// new buffer.
#include <algorithm>
#include <cstring>
#include <memory>

#include "BoxBlur.h"
#include "Picture.h"
#include "win/guard.h"

namespace {

INT Blur(PixImage* target, PixImage* source, INT radius) {
    PixelView from;
    if (!target || !ViewOf32(source, from) || radius < 0) return 0;
    if (radius >= from.width || radius >= from.height)
        radius = std::min(from.width, from.height) - 1;
    if (radius == 0) return PixCopy(target, source);
    if (target != source) {
        PixelView to;
        if (!target->Create(from.width, from.height, 32) || !ViewOf32(target, to)) return 0;
        BoxBlur(from, to, radius);
        return 1;
    }
    // In place: blur into new buffers, then hand them to the picture.
    std::unique_ptr<CPicture> blurred(NewPicture32(from.width, from.height));
    if (!blurred) return 0;
    BoxBlur(from, {blurred->m_pixels, from.width, from.height, blurred->m_stride}, radius);
    SwapBuffers(*target, *blurred);
    return 1;
}

INT BlurPlane(BYTE* target, const BYTE* source, INT width, INT height, INT radius) {
    if (!target || !source || target == source || width <= 0 || height <= 0 || radius < 0) return 0;
    if (radius >= width || radius >= height) radius = std::min(width, height) - 1;
    if (radius == 0) {
        std::memcpy(target, source, static_cast<std::size_t>(width) * height);
        return 1;
    }
    BoxBlurPlane(source, target, width, height, radius);
    return 1;
}

}  // namespace

extern "C" INT PixBlur(PixImage* target, PixImage* source, INT radius) {
    return win::GuardedCall(0, [&] { return Blur(target, source, radius); });
}

extern "C" INT PixBlurPlane(BYTE* target, const BYTE* source, INT width, INT height, INT radius) {
    return win::GuardedCall(0, [&] { return BlurPlane(target, source, width, height, radius); });
}
