#include "Scale.h"

#include <emmintrin.h>
#include <libyuv/scale_argb.h>

#include <array>
#include <memory>

namespace {

int Scale(const PixelView& from, const PixelView& to, libyuv::FilterMode mode) {
    return libyuv::ARGBScale(from.pixels, static_cast<int>(from.stride), from.width, from.height,
                             to.pixels, static_cast<int>(to.stride), to.width, to.height, mode);
}

// Whether this machine's scaler loses range (its SIMD column filter does, its plain C path does
// not), measured once on a white picture.
bool LosesRange() {
    static const bool loses = [] {
        std::array<BYTE, 4 * 4> white;
        white.fill(255);
        std::array<BYTE, 4 * 7> scaled{};
        Scale({white.data(), 4, 1, 16}, {scaled.data(), 7, 1, 28}, libyuv::kFilterBilinear);
        return scaled[4 * 3] < 255;
    }();
    return loses;
}

// Undoes the loss. The scaler turns a level v into v - 1 from 1 to 128 and into v - 2 from 129 to
// 255; the inverse adds 1 from 1 and another 1 from 128, sixteen bytes at a time. Every level
// comes back exactly but 1 and 129, which the loss merged with 0 and 128.
void RepairRange(const PixelView& view) {
    const __m128i one = _mm_set1_epi8(1);
    const __m128i from128 = _mm_set1_epi8(static_cast<char>(128));
    auto atLeast = [](__m128i values, __m128i bound) {
        return _mm_cmpeq_epi8(_mm_max_epu8(values, bound), values);
    };
    for (INT row = 0; row < view.height; ++row) {
        BYTE* bytes = view.Row(row);
        const INT count = view.width * 4;
        INT i = 0;
        for (; i + 16 <= count; i += 16) {
            __m128i* block = reinterpret_cast<__m128i*>(bytes + i);
            const __m128i values = _mm_loadu_si128(block);
            const __m128i add = _mm_add_epi8(_mm_min_epu8(values, one),
                                             _mm_and_si128(atLeast(values, from128), one));
            _mm_storeu_si128(block, _mm_adds_epu8(values, add));
        }
        for (; i < count; ++i) {
            const unsigned level = bytes[i] + (bytes[i] >= 1) + (bytes[i] >= 128);
            bytes[i] = static_cast<BYTE>(level > 255 ? 255 : level);
        }
    }
}

// Whether the scaler reaches this size through its filtering rows, which lose range. It does not
// for a change of height alone, for a source one pixel wide, and for whole ratios that are even
// both ways (box averages) or odd both ways (samples); repairing those exact results would
// brighten them instead.
bool FiltersRows(const PixelView& from, const PixelView& to) {
    if (from.width == to.width || from.width == 1) return false;
    if (from.width % to.width != 0 || from.height % to.height != 0) return true;
    return (from.width / to.width) % 2 != (from.height / to.height) % 2;
}

// Halves the picture with exact 2 x 2 averages while it is at least twice the target both ways;
// the halves live in `steps`. Answers the view to scale from.
PixelView Halved(PixelView from, const PixelView& to, std::unique_ptr<CPicture> steps[2]) {
    for (int step = 0; from.width >= 2 * to.width && from.height >= 2 * to.height; ++step) {
        const INT width = from.width / 2, height = from.height / 2;
        std::unique_ptr<CPicture>& half = steps[step % 2];
        half.reset(NewPicture32(width, height));
        if (!half) break;
        const PixelView halfView{half->m_pixels, width, height, half->m_stride};
        // An odd last row or column is left out, so libyuv takes its exact halving path.
        Scale({from.pixels, 2 * width, 2 * height, from.stride}, halfView, libyuv::kFilterBox);
        from = halfView;
    }
    return from;
}

}  // namespace

bool ScalePixels(PixelView from, const PixelView& to, bool thumbnail) {
    if (from.width == to.width && from.height == to.height) {
        CopyPixels(from, to);
        return true;
    }
    std::unique_ptr<CPicture> steps[2];
    if (thumbnail) from = Halved(from, to, steps);
    if (Scale(from, to, libyuv::kFilterBilinear) != 0) return false;
    if (LosesRange() && FiltersRows(from, to)) RepairRange(to);
    return true;
}
