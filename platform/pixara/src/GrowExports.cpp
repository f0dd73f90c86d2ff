// Growing the covered area of a picture (a disc-shaped dilation of its alpha), and the grown
// outline of a picture in one colour.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Exports.h"
#include "Picture.h"

namespace {

// out[x] = the largest of in[x - reach .. x + reach] within the row (van Herk / Gil-Werman:
// block-wise prefix and suffix maxima, so the cost does not depend on the reach).
void SlidingMax(const BYTE* in, INT width, INT reach, BYTE* out, std::vector<BYTE>& prefix,
                std::vector<BYTE>& suffix) {
    const INT block = 2 * reach + 1;
    const INT padded = width + 2 * reach;
    prefix.assign(padded + block, 0);
    suffix.assign(padded + block, 0);
    auto at = [&](INT i) -> BYTE {  // the row with `reach` zeros on each side
        const INT x = i - reach;
        return x >= 0 && x < width ? in[x] : 0;
    };
    for (INT i = 0; i < padded; ++i)
        prefix[i] = i % block == 0 ? at(i) : std::max(prefix[i - 1], at(i));
    for (INT i = padded - 1; i >= 0; --i)
        suffix[i] =
            (i + 1) % block == 0 || i == padded - 1 ? at(i) : std::max(suffix[i + 1], at(i));
    for (INT x = 0; x < width; ++x) out[x] = std::max(suffix[x], prefix[x + 2 * reach]);
}

// Grows the alpha of the view by n pixels in place.
bool GrowAlpha(const PixelView& view, INT n) {
    const INT width = view.width, height = view.height;
    std::vector<BYTE> alpha(static_cast<std::size_t>(width) * height);
    for (INT row = 0; row < height; ++row)
        for (INT x = 0; x < width; ++x) alpha[row * width + x] = view.Row(row)[4 * x + 3];
    std::vector<BYTE> grown(width), line(width), prefix, suffix;
    for (INT row = 0; row < height; ++row) {
        std::fill(grown.begin(), grown.end(), 0);
        for (INT dy = -n; dy <= n; ++dy) {
            const INT other = row + dy;
            if (other < 0 || other >= height) continue;
            const INT reach = static_cast<INT>(std::sqrt(double(n) * n - double(dy) * dy));
            SlidingMax(&alpha[other * width], width, reach, line.data(), prefix, suffix);
            for (INT x = 0; x < width; ++x) grown[x] = std::max(grown[x], line[x]);
        }
        for (INT x = 0; x < width; ++x) view.Row(row)[4 * x + 3] = grown[x];
    }
    return true;
}

INT Outline(PixImage* target, PixImage* source, const BYTE colour[4], INT size) {
    PixelView from;
    if (!target || !ViewOf32(source, from) || size < 0) return 0;
    const long long width = from.width + 2LL * size, height = from.height + 2LL * size;
    if (!IsAllowedSize(width, height)) return 0;
    std::unique_ptr<CPicture> outline(
        NewPicture32(static_cast<INT>(width), static_cast<INT>(height)));
    if (!outline) return 0;
    const PixelView to{outline->m_pixels, static_cast<INT>(width), static_cast<INT>(height),
                       outline->m_stride};
    for (INT row = 0; row < to.height; ++row)
        for (INT x = 0; x < to.width; ++x) std::copy(colour, colour + 3, to.Row(row) + 4 * x);
    for (INT row = 0; row < from.height; ++row)
        for (INT x = 0; x < from.width; ++x)
            to.Row(row + size)[4 * (x + size) + 3] = from.Row(row)[4 * x + 3];
    GrowAlpha(to, size);
    for (INT row = 0; row < to.height; ++row)
        for (INT x = 0; x < to.width; ++x) {
            BYTE& alpha = to.Row(row)[4 * x + 3];
            alpha = static_cast<BYTE>((alpha * colour[3] + 127) / 255);
        }
    return PixCopy(target, outline.get());
}

BYTE ColourByte(INT value) {
    return static_cast<BYTE>(std::clamp(value, 0, 255));
}

}  // namespace

extern "C" {

INT PixGrow(PixImage* image, INT n) {
    return Guarded(0, [&] {
        PixelView view;
        if (!ViewOf32(image, view) || n < 0) return 0;
        return n == 0 || GrowAlpha(view, n) ? 1 : 0;
    });
}

INT PixOutline(PixImage* target, PixImage* source, INT red, INT green, INT blue, INT alpha,
               INT size) {
    return Guarded(0, [&] {
        const BYTE colour[4] = {ColourByte(blue), ColourByte(green), ColourByte(red),
                                ColourByte(alpha)};
        return Outline(target, source, colour, size);
    });
}
}
