#include "captionfx/TitleBlend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

bool FindCoveredArea(const PictureView& frame, const PictureView& title, INT x, INT y,
                     CoveredArea& area) {
    // 64-bit so that positions far outside the frame cannot overflow.
    const std::int64_t left = x, top = y, w = title.width, h = title.height;
    const std::int64_t W = frame.width, H = frame.height;
    if (left > W || top - h > H || left + w < 0 || top < 0) return false;
    const std::int64_t firstColumn = std::max<std::int64_t>(left, 0);
    const std::int64_t endColumn = std::min(left + w, W);
    const std::int64_t topRow = std::min(top, H - 1);
    const std::int64_t bottomRow = std::max<std::int64_t>(top - h + 1, 0);
    if (firstColumn >= endColumn || topRow < bottomRow) return false;
    area.firstColumn = static_cast<INT>(firstColumn);
    area.endColumn = static_cast<INT>(endColumn);
    area.topRow = static_cast<INT>(topRow);
    area.bottomRow = static_cast<INT>(bottomRow);
    area.firstTitleColumn = static_cast<INT>(firstColumn - left);
    area.firstTitleRow = static_cast<INT>(top - topRow);
    return true;
}

namespace {

constexpr std::uint32_t kFull = 255 * 255;

// One pixel: with k = title alpha x opacity, q = k / 255^2, so every result is an integer
// quotient by 255^2 and exact.
inline void BlendPixel(BYTE* d, const BYTE* s, std::uint32_t opacity) {
    const std::uint32_t alpha = s[3];
    if (alpha == 0) return;
    const std::uint32_t k = alpha * opacity;
    if (k == kFull) {
        std::memcpy(d, s, 4);
        return;
    }
    const std::uint32_t rest = kFull - k;
    d[0] = static_cast<BYTE>((s[0] * k + d[0] * rest) / kFull);
    d[1] = static_cast<BYTE>((s[1] * k + d[1] * rest) / kFull);
    d[2] = static_cast<BYTE>((s[2] * k + d[2] * rest) / kFull);
    d[3] = static_cast<BYTE>((d[3] * rest + alpha * k) / kFull);
}

}  // namespace

void BlendTitle(const PictureView& frame, const PictureView& title, INT x, INT y, INT opacity) {
    const std::uint32_t a = static_cast<std::uint32_t>(std::clamp(opacity, 0, 255));
    if (a == 0) return;  // coverage 0 leaves every byte as it is
    ForEachCoveredRow(frame, title, x, y,
                      [a](BYTE* frameRow, const BYTE* titleRow, INT, INT count) {
                          for (INT i = 0; i < count; ++i)
                              BlendPixel(frameRow + 4 * i, titleRow + 4 * i, a);
                      });
}
