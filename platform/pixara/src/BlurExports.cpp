// The box blur: every byte becomes the truncated mean of its (2 radius + 1)^2 neighbourhood
// clipped to the picture, from running column and row sums, so the cost does not grow with the
// radius.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Exports.h"
#include "Picture.h"

namespace {

// floor(sum / count) by a multiplication, exact for sum <= 255 x count while
// 255 x count^2 < 2^56; larger counts divide.
class ExactDivider {
public:
    explicit ExactDivider(std::uint64_t count)
        : m_count(count),
          m_multiplier((std::uint64_t{1} << 56) / count + 1),
          m_fast(255 * count * count < (std::uint64_t{1} << 56)) {}
    std::uint32_t Divide(std::uint64_t sum) const {
        return static_cast<std::uint32_t>(m_fast ? (sum * m_multiplier) >> 56 : sum / m_count);
    }

private:
    std::uint64_t m_count;
    std::uint64_t m_multiplier;
    bool m_fast;
};

void AddRow(std::vector<std::uint32_t>& sums, const BYTE* row, int sign) {
    for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += sign * static_cast<int>(row[i]);
}

void BoxBlur(const PixelView& source, const PixelView& target, INT radius) {
    const INT width = source.width, height = source.height;
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(width) * 4, 0);
    for (INT row = 0; row <= std::min(radius, height - 1); ++row)
        AddRow(columns, source.Row(row), 1);
    std::vector<ExactDivider> dividers;
    for (INT row = 0; row < height; ++row) {
        if (row > 0) {
            if (row + radius < height) AddRow(columns, source.Row(row + radius), 1);
            if (row - radius - 1 >= 0) AddRow(columns, source.Row(row - radius - 1), -1);
        }
        const std::uint64_t rowsIn =
            std::min(row + radius, height - 1) - std::max(row - radius, 0) + 1;
        dividers.clear();
        for (INT span = 0; span <= 2 * radius + 1; ++span)
            dividers.emplace_back(rowsIn * std::max(span, 1));
        std::uint64_t sums[4] = {0, 0, 0, 0};
        for (INT x = 0; x <= std::min(radius, width - 1); ++x)
            for (int c = 0; c < 4; ++c) sums[c] += columns[4 * x + c];
        BYTE* out = target.Row(row);
        for (INT x = 0; x < width; ++x) {
            if (x > 0) {
                if (x + radius < width)
                    for (int c = 0; c < 4; ++c) sums[c] += columns[4 * (x + radius) + c];
                if (x - radius - 1 >= 0)
                    for (int c = 0; c < 4; ++c) sums[c] -= columns[4 * (x - radius - 1) + c];
            }
            const INT columnsIn = std::min(x + radius, width - 1) - std::max(x - radius, 0) + 1;
            const ExactDivider& divider = dividers[columnsIn];
            for (int c = 0; c < 4; ++c) out[4 * x + c] = static_cast<BYTE>(divider.Divide(sums[c]));
        }
    }
}

INT Blur(PixImage* target, PixImage* source, INT radius) {
    PixelView from;
    if (!target || !ViewOf32(source, from) || radius < 0) return 0;
    if (radius >= from.width || radius >= from.height)
        radius = std::min(from.width, from.height) - 1;
    if (radius == 0) return PixCopy(target, source);
    std::unique_ptr<CPicture> blurred(NewPicture32(from.width, from.height));
    if (!blurred) return 0;
    const PixelView to{blurred->m_pixels, from.width, from.height, blurred->m_stride};
    BoxBlur(from, to, radius);
    return PixCopy(target, blurred.get());
}

}  // namespace

extern "C" INT PixBlur(PixImage* target, PixImage* source, INT radius) {
    return Guarded(0, [&] { return Blur(target, source, radius); });
}
