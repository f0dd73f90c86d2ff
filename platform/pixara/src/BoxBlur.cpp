#include "BoxBlur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Totals of at most this many bytes are divided in single precision, by multiplying with v, 1 /
// count rounded up to a float (1 / count <= v < (1 + 2^-23) / count). For a total
// s = q count + j with 0 <= j < count and q <= 255, s v >= q count v >= q, and
// s v <= (q + 1 - 1 / count)(1 + 2^-23) < q + 1 - 1 / count + 2^-15; while 1 / count - 2^-15
// exceeds half the float spacing below 256 (2^-17), the rounded product stays below q + 1, so
// truncating it gives q exactly. That holds for counts up to about 26000 (checking both ends of
// every quotient's range of totals finds the first failure at 28994); a wide margin is kept.
constexpr std::uint32_t kSinglePrecisionCount = 8192;

float InverseRoundedUp(std::uint32_t count) {
    const float inverse = 1.0f / static_cast<float>(count);
    // The product of a float and a count below 2^29 is exact in double precision.
    return static_cast<double>(inverse) * count >= 1.0 ? inverse : std::nextafter(inverse, 1.0f);
}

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

// Column sums of one row position: for each byte of a row, the sum of that byte over the rows of
// the window. Pixel x's four sums sit at pixel slot x + radius + 1 of the buffer, whose first
// radius + 1 and last radius slots stay 0, so a window along the row never leaves the buffer.
// Sums of at most 257 bytes fit in 16 bits.
template <class Sum>
struct ColumnSums {
    ColumnSums(INT width, INT radius)
        : radius(radius), slots(4 * (static_cast<std::size_t>(width) + 2 * radius + 1), 0) {}
    Sum* Pixel(INT x) { return slots.data() + 4 * (static_cast<std::size_t>(x) + radius + 1); }
    const Sum* Slot(std::size_t slot) const { return slots.data() + 4 * slot; }

    INT radius;
    std::vector<Sum> slots;
};

// Moves the window down a row: adds the entering row and takes away the leaving one (either may
// be null).
template <class Sum>
void MoveDown(Sum* sums, const BYTE* entering, const BYTE* leaving, std::size_t count) {
    if (entering && leaving)
        for (std::size_t i = 0; i < count; ++i)
            sums[i] = static_cast<Sum>(sums[i] + entering[i] - leaving[i]);
    else if (entering)
        for (std::size_t i = 0; i < count; ++i) sums[i] = static_cast<Sum>(sums[i] + entering[i]);
    else if (leaving)
        for (std::size_t i = 0; i < count; ++i) sums[i] = static_cast<Sum>(sums[i] - leaving[i]);
}

// How many of the window's positions around `at` fall inside 0 .. size - 1.
INT Covered(INT at, INT radius, INT size) {
    return std::min(at + radius, size - 1) - std::max(at - radius, 0) + 1;
}

// floor(total / count) of the four totals, inverse being four copies of InverseRoundedUp(count).
__m128i Quotients(__m128i totals, const float* inverse) {
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(totals), _mm_loadu_ps(inverse)));
}

// One row's means in single precision, two pixels a step; inverse holds four copies of
// 1 / count for each pixel.
void MeanRow(const ColumnSums<std::uint16_t>& columns, INT width,
             const std::vector<float>& inverses, BYTE* out) {
    const INT window = 2 * columns.radius + 1;
    const float* inverse = inverses.data();
    const __m128i zero = _mm_setzero_si128();
    auto pair = [&](INT slot) {  // the sums of slots slot and slot + 1
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.Slot(slot)));
    };
    auto one = [&](INT slot) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(columns.Slot(slot)));
    };
    __m128i total = zero;
    for (INT slot = 0; slot < window; ++slot)
        total = _mm_add_epi32(total, _mm_unpacklo_epi16(one(slot), zero));
    INT x = 0;
    // Slot x + window enters the window of pixel x, slot x leaves it.
    for (; x + 2 <= width; x += 2) {
        const __m128i entering = pair(x + window), leaving = pair(x);
        const __m128i first = _mm_add_epi32(
            total,
            _mm_sub_epi32(_mm_unpacklo_epi16(entering, zero), _mm_unpacklo_epi16(leaving, zero)));
        total = _mm_add_epi32(first, _mm_sub_epi32(_mm_unpackhi_epi16(entering, zero),
                                                   _mm_unpackhi_epi16(leaving, zero)));
        const __m128i words = _mm_packs_epi32(Quotients(first, inverse + 4 * x),
                                              Quotients(total, inverse + 4 * x + 4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(words, words));
    }
    if (x < width) {
        const __m128i entering = one(x + window), leaving = one(x);
        total = _mm_add_epi32(total, _mm_sub_epi32(_mm_unpacklo_epi16(entering, zero),
                                                   _mm_unpacklo_epi16(leaving, zero)));
        const __m128i words = _mm_packs_epi32(Quotients(total, inverse + 4 * x), zero);
        const int pixel = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(out + 4 * x, &pixel, 4);
    }
}

// One row's means with 64-bit totals and exact integer division; dividers[n] divides by
// rowsIn x n.
void MeanRow(const ColumnSums<std::uint32_t>& columns, INT width,
             const std::vector<ExactDivider>& dividers, BYTE* out) {
    const INT radius = columns.radius;
    std::uint64_t sums[4] = {0, 0, 0, 0};
    for (INT index = 0; index <= 2 * radius; ++index)
        for (int c = 0; c < 4; ++c) sums[c] += columns.Slot(index)[c];
    for (INT x = 0; x < width; ++x) {
        const std::uint32_t* entering = columns.Slot(x + 2 * radius + 1);
        const std::uint32_t* leaving = columns.Slot(x);
        const ExactDivider& divider = dividers[Covered(x, radius, width)];
        for (int c = 0; c < 4; ++c) {
            sums[c] += entering[c];
            sums[c] -= leaving[c];
            out[4 * x + c] = static_cast<BYTE>(divider.Divide(sums[c]));
        }
    }
}

// The divisors of one row whose window covers rowsIn rows.
void PrepareRow(INT rowsIn, INT width, INT radius, std::vector<float>& inverse) {
    inverse.clear();
    for (INT x = 0; x < width; ++x)
        inverse.insert(inverse.end(), 4, InverseRoundedUp(rowsIn * Covered(x, radius, width)));
}

void PrepareRow(INT rowsIn, INT, INT radius, std::vector<ExactDivider>& dividers) {
    dividers.clear();
    for (INT span = 0; span <= 2 * radius + 1; ++span)
        dividers.emplace_back(static_cast<std::uint64_t>(rowsIn) * std::max(span, 1));
}

// BoxBlur with the column sums and divisors of one precision.
template <class Sum, class Divisors>
void BlurWith(const PixelView& source, const PixelView& target, INT radius) {
    const INT width = source.width, height = source.height;
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
    ColumnSums<Sum> columns(width, radius);
    Sum* sums = columns.Pixel(0);
    for (INT row = 0; row <= radius; ++row) MoveDown(sums, source.Row(row), nullptr, rowBytes);
    Divisors divisors;
    INT rowsIn = 0;
    for (INT row = 0; row < height; ++row) {
        const INT entering = row + radius, leaving = row - radius - 1;
        if (row > 0)
            MoveDown(sums, entering < height ? source.Row(entering) : nullptr,
                     leaving >= 0 ? source.Row(leaving) : nullptr, rowBytes);
        if (const INT covered = Covered(row, radius, height); covered != rowsIn) {
            rowsIn = covered;
            PrepareRow(rowsIn, width, radius, divisors);
        }
        MeanRow(columns, width, divisors, target.Row(row));
    }
}

// The alpha bytes of the picture into `alphas` (width x height, rows one after another), and
// the colour its pixels all share in `colour`; false, at the first pixel of another colour.
bool AlphasOfOneColour(const PixelView& source, std::vector<BYTE>& alphas, std::uint32_t& colour) {
    const INT width = source.width;
    colour = *reinterpret_cast<const std::uint32_t*>(source.Row(0)) & 0x00FFFFFF;
    const __m128i colours = _mm_set1_epi32(0x00FFFFFF), wanted = _mm_set1_epi32(colour);
    alphas.resize(static_cast<std::size_t>(width) * source.height);
    for (INT row = 0; row < source.height; ++row) {
        const BYTE* pixels = source.Row(row);
        BYTE* out = alphas.data() + static_cast<std::size_t>(row) * width;
        INT x = 0;
        for (; x + 4 <= width; x += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * x));
            const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(four, colours), wanted);
            if (_mm_movemask_epi8(same) != 0xFFFF) return false;
            const __m128i words = _mm_packs_epi32(_mm_srli_epi32(four, 24), _mm_setzero_si128());
            const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            std::memcpy(out + x, &bytes, 4);
        }
        for (; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, pixels + 4 * x, 4);
            if ((pixel & 0x00FFFFFF) != colour) return false;
            out[x] = static_cast<BYTE>(pixel >> 24);
        }
    }
    return true;
}

// The sums along a row of the column sums: prefix[x] is the sum of columns[0 .. x - 1], eight
// at a time: each half's sums by adding shifted copies within the vector, the second half also
// takes the first's total, and the sum carried from before is the only link between steps.
__m128i FourSums(const std::uint16_t* columns) {
    __m128i sums = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(columns)),
                                      _mm_setzero_si128());
    sums = _mm_add_epi32(sums, _mm_slli_si128(sums, 4));
    return _mm_add_epi32(sums, _mm_slli_si128(sums, 8));
}

void PrefixSums(const std::uint16_t* columns, INT width, std::int32_t* prefix) {
    prefix[0] = 0;
    __m128i carried = _mm_setzero_si128();
    INT x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i low = FourSums(columns + x);
        const __m128i high = _mm_add_epi32(FourSums(columns + x + 4),
                                           _mm_shuffle_epi32(low, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix + x + 1), _mm_add_epi32(low, carried));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(prefix + x + 5), _mm_add_epi32(high, carried));
        carried = _mm_add_epi32(carried, _mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 3, 3)));
    }
    for (; x < width; ++x) prefix[x + 1] = prefix[x] + columns[x];
}

// One row of the alpha-only blur: the window totals from the prefix sums, divided by the inverse
// of each pixel's count, as the alpha of pixels of the one colour.
void AlphaRow(const std::int32_t* prefix, INT width, INT radius, const float* inverse,
              std::uint32_t colour, BYTE* out) {
    auto store = [&](INT x, std::int32_t total) {
        const std::uint32_t pixel =
            colour | static_cast<std::uint32_t>(static_cast<float>(total) * inverse[x]) << 24;
        std::memcpy(out + 4 * x, &pixel, 4);
    };
    const INT firstWhole = std::min(radius, width), lastWhole = width - radius - 1;
    INT x = 0;
    for (; x < firstWhole; ++x) store(x, prefix[std::min(width, x + radius + 1)]);
    const __m128i colours = _mm_set1_epi32(static_cast<int>(colour));
    for (; x + 4 <= lastWhole + 1; x += 4) {
        const __m128i totals = _mm_sub_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefix + x + radius + 1)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefix + x - radius)));
        const __m128i alphas = _mm_slli_epi32(Quotients(totals, inverse + x), 24);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(alphas, colours));
    }
    for (; x < width; ++x)
        store(x, prefix[std::min(width, x + radius + 1)] - prefix[std::max(0, x - radius)]);
}

// The blur of a picture whose pixels share one colour, which the mean keeps: only the alpha
// plane is blurred, with column sums kept as the rows go by and a row's window totals taken
// from their prefix sums. Every window holds at most kSinglePrecisionCount pixels.
void BlurAlphaPlane(const std::vector<BYTE>& alphas, std::uint32_t colour, const PixelView& target,
                    INT radius) {
    const INT width = target.width, height = target.height;
    std::vector<std::uint16_t> columns(width, 0);
    std::vector<std::int32_t> prefix(static_cast<std::size_t>(width) + 4);
    std::vector<float> inverse(width);
    auto alphaRow = [&](INT row) {
        return row >= 0 && row < height ? alphas.data() + static_cast<std::size_t>(row) * width
                                        : nullptr;
    };
    for (INT row = 0; row < std::min(radius, height); ++row)
        MoveDown(columns.data(), alphaRow(row), nullptr, width);
    INT rowsIn = 0;
    for (INT row = 0; row < height; ++row) {
        MoveDown(columns.data(), alphaRow(row + radius), alphaRow(row - radius - 1), width);
        if (const INT covered = Covered(row, radius, height); covered != rowsIn) {
            rowsIn = covered;
            for (INT x = 0; x < width; ++x)
                inverse[x] = InverseRoundedUp(rowsIn * Covered(x, radius, width));
        }
        PrefixSums(columns.data(), width, prefix.data());
        AlphaRow(prefix.data(), width, radius, inverse.data(), colour, target.Row(row));
    }
}

}  // namespace

void BoxBlur(const PixelView& source, const PixelView& target, INT radius) {
    const std::uint64_t largestCount =
        static_cast<std::uint64_t>(Covered(radius, radius, source.width)) *
        Covered(radius, radius, source.height);
    // Shadows and borders are one colour throughout: only their alpha needs blurring.
    std::vector<BYTE> alphas;
    std::uint32_t colour = 0;
    if (largestCount <= kSinglePrecisionCount && AlphasOfOneColour(source, alphas, colour)) {
        BlurAlphaPlane(alphas, colour, target, radius);
        return;
    }
    // With radius < width, height, a window of at most 8192 pixels is at most 179 rows high, so
    // the single-precision path's column sums fit in 16 bits.
    if (largestCount <= kSinglePrecisionCount)
        BlurWith<std::uint16_t, std::vector<float>>(source, target, radius);
    else
        BlurWith<std::uint32_t, std::vector<ExactDivider>>(source, target, radius);
}
