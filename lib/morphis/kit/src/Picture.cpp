/*
 * Checks images handed in by a caller and wraps them as the views that pixels are read and written
 * through. A plain copy needs only usable rows of equal size, while a frame also needs 4-byte
 * alignment. Failure shows in the return value, before any pixel is touched.
 */
#include "transitionkit/Picture.h"

#include <cstdlib>
#include <cstring>

namespace transitionkit {

namespace {

std::int64_t RowBytes(const TransitionImage& image) {
    // Widened before multiplying: a width of 600,000,000 gives 2,400,000,000 bytes, too many for a
    // signed 32-bit integer.
    return std::int64_t(image.width) * 4;
}

bool IsAligned(const TransitionImage& image) {
    return reinterpret_cast<std::uintptr_t>(image.pixels) % 4 == 0 && image.stride % 4 == 0;
}

Picture ViewOf(const TransitionImage& image) {
    return {static_cast<std::uint8_t*>(image.pixels), image.width, image.height, image.stride};
}

}  // namespace

bool HasUsableRows(const TransitionImage& image) {
    return image.pixels && image.width > 0 && image.height > 0 &&
           std::llabs(image.stride) >= RowBytes(image);
}

bool CopyRows(const TransitionImage& from, const TransitionImage& to) {
    if (!HasUsableRows(from) || !HasUsableRows(to)) return false;
    if (from.width != to.width || from.height != to.height) return false;
    const Picture source = ViewOf(from);
    const Picture target = ViewOf(to);
    const auto bytes = static_cast<std::size_t>(RowBytes(from));
    for (std::int32_t y = 0; y < from.height; ++y) {
        // Unlike memcpy, memmove allows the two rows to overlap.
        std::memmove(target.Row(y), source.Row(y), bytes);
    }
    return true;
}

std::optional<Frame> CheckedFrame(const TransitionFrames& frames) {
    for (const TransitionImage* image : {&frames.a, &frames.b, &frames.output}) {
        if (!HasUsableRows(*image) || !IsAligned(*image)) return std::nullopt;
        if (image->width != frames.a.width || image->height != frames.a.height) {
            return std::nullopt;
        }
    }
    return Frame{ViewOf(frames.a), ViewOf(frames.b), ViewOf(frames.output), frames.a.width,
                 frames.a.height};
}

}  // namespace transitionkit
