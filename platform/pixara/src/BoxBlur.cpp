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

// Where the alpha-only blur writes its means: pixels of one colour, or bytes of a plane.
struct PixelsOfColour {
    std::uint32_t colour;

    void Store(BYTE* out, INT x, std::uint32_t alpha) const {
        const std::uint32_t pixel = colour | alpha << 24;
        std::memcpy(out + 4 * x, &pixel, 4);
    }
    void StoreFour(BYTE* out, INT x, __m128i alphas) const {
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + 4 * x),
            _mm_or_si128(_mm_slli_epi32(alphas, 24), _mm_set1_epi32(static_cast<int>(colour))));
    }
    void Fill(BYTE* out, INT first, INT last, BYTE alpha) const {
        for (INT x = first; x < last; ++x) Store(out, x, alpha);
    }
};

struct PlaneBytes {
    void Store(BYTE* out, INT x, std::uint32_t alpha) const { out[x] = static_cast<BYTE>(alpha); }
    void StoreFour(BYTE* out, INT x, __m128i alphas) const {
        const __m128i words = _mm_packs_epi32(alphas, alphas);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(out + x, &bytes, 4);
    }
    void Fill(BYTE* out, INT first, INT last, BYTE alpha) const {
        if (first < last) std::memset(out + first, alpha, static_cast<std::size_t>(last - first));
    }
};

// The means of columns first .. last - 1 of a row: the window totals from the prefix sums of the
// column sums (prefix[k] holds the sum of columns base .. base + k - 1, for every column the
// windows reach), divided by the inverse of each pixel's count.
template <class Out>
void AlphaRow(const std::int32_t* prefix, INT base, INT first, INT last, INT width, INT radius,
              const float* inverse, const Out& output, BYTE* out) {
    auto store = [&](INT x) {
        const std::int32_t total =
            prefix[std::min(width, x + radius + 1) - base] - prefix[std::max(0, x - radius) - base];
        output.Store(out, x, static_cast<std::uint32_t>(static_cast<float>(total) * inverse[x]));
    };
    // Columns firstWhole .. lastWhole - 1 have their whole window inside the row.
    const INT firstWhole = std::clamp(radius, first, last);
    const INT lastWhole = std::clamp(width - radius, firstWhole, last);
    INT x = first;
    for (; x < firstWhole; ++x) store(x);
    for (; x + 4 <= lastWhole; x += 4) {
        const __m128i totals = _mm_sub_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefix + x + radius + 1 - base)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefix + x - radius - base)));
        output.StoreFour(out, x, Quotients(totals, inverse + x));
    }
    for (; x < last; ++x) store(x);
}

// What one row of means needs: columns first .. last - 1 may be non-zero, and the means of
// constantFirst .. constantLast - 1 among them all equal `value` (their windows hold nothing
// else); the others are 0.
struct RowPlan {
    INT first, last;
    INT constantFirst, constantLast;
    BYTE value;
};

// The blur of an alpha plane (width x height bytes, rows one after another), with column sums
// kept as the rows go by and each part of a row that plan(r) leaves to work out taken from the
// prefix sums of that part; row(r) is where row r of the means goes. Every window holds at most
// kSinglePrecisionCount pixels.
template <class Out, class Plans, class Rows>
void BlurAlphaPlane(const BYTE* alphas, INT width, INT height, INT radius, const Out& output,
                    Plans plan, Rows row) {
    std::vector<std::uint16_t> columns(width, 0);
    std::vector<std::int32_t> prefix(static_cast<std::size_t>(width) + 4);
    std::vector<float> inverse(width);
    auto alphaRow = [&](INT r) {
        return r >= 0 && r < height ? alphas + static_cast<std::size_t>(r) * width : nullptr;
    };
    // Works out columns first .. last - 1 from the prefix sums of the columns their windows reach.
    auto means = [&](INT first, INT last, BYTE* out) {
        if (first >= last) return;
        const INT base = std::max(0, first - radius);
        PrefixSums(columns.data() + base, std::min(width, last + radius) - base, prefix.data());
        AlphaRow(prefix.data(), base, first, last, width, radius, inverse.data(), output, out);
    };
    for (INT r = 0; r < std::min(radius, height); ++r)
        MoveDown(columns.data(), alphaRow(r), nullptr, width);
    INT rowsIn = 0;
    for (INT r = 0; r < height; ++r) {
        MoveDown(columns.data(), alphaRow(r + radius), alphaRow(r - radius - 1), width);
        if (const INT covered = Covered(r, radius, height); covered != rowsIn) {
            rowsIn = covered;
            for (INT x = 0; x < width; ++x)
                inverse[x] = InverseRoundedUp(rowsIn * Covered(x, radius, width));
        }
        const RowPlan part = plan(r);
        BYTE* out = row(r);
        output.Fill(out, 0, part.first, 0);
        means(part.first, part.constantFirst, out);
        output.Fill(out, part.constantFirst, part.constantLast, part.value);
        means(part.constantLast, part.last, out);
        output.Fill(out, part.last, width, 0);
    }
}

// Each row of a plane: the columns from its first to its last non-zero byte, and the run of equal
// bytes around the middle of those (a shape's inside, where the blur keeps the value).
struct RowShape {
    INT first, last;
    INT runFirst, runLast;
    BYTE value;
};

// Eight bytes as one word, for comparing eight at a time.
std::uint64_t EightAt(const BYTE* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

RowShape ShapeOfRow(const BYTE* row, INT width) {
    RowShape shape{0, width, 0, 0, 0};
    INT& first = shape.first;
    INT& last = shape.last;
    while (first + 8 <= last && EightAt(row + first) == 0) first += 8;
    while (first < last && row[first] == 0) ++first;
    while (last - 8 >= first && EightAt(row + last - 8) == 0) last -= 8;
    while (last > first && row[last - 1] == 0) --last;
    if (first == last) return shape;
    const INT middle = (first + last) / 2;
    shape.value = row[middle];
    const std::uint64_t same = 0x0101010101010101ull * shape.value;
    INT& runFirst = shape.runFirst;
    INT& runLast = shape.runLast;
    runFirst = middle, runLast = middle + 1;
    while (runFirst - 8 >= first && EightAt(row + runFirst - 8) == same) runFirst -= 8;
    while (runFirst > first && row[runFirst - 1] == shape.value) --runFirst;
    while (runLast + 8 <= last && EightAt(row + runLast) == same) runLast += 8;
    while (runLast < last && row[runLast] == shape.value) ++runLast;
    return shape;
}

// Widest window (in rows) for which the rows' shapes are combined; past it every row is worked
// out whole.
constexpr INT kPlannedRadius = 64;

// The plan of each row of means from the shapes of the rows its windows cover: nothing outside
// their non-zero columns grown by the radius, and the value of their common run where every
// window of the run shrunk by the radius lies inside it.
RowPlan PlanFromShapes(const std::vector<RowShape>& shapes, INT r, INT radius, INT width) {
    const INT height = static_cast<INT>(shapes.size());
    if (radius > kPlannedRadius) return {0, width, width, width, 0};
    INT first = width, last = 0, runFirst = 0, runLast = width;
    bool sameRun = true;
    const BYTE value = shapes[std::clamp(r, 0, height - 1)].value;
    for (INT j = std::max(0, r - radius); j <= std::min(height - 1, r + radius); ++j) {
        const RowShape& shape = shapes[j];
        if (shape.first == shape.last) {
            sameRun = false;
            continue;
        }
        first = std::min(first, shape.first), last = std::max(last, shape.last);
        sameRun = sameRun && shape.value == value && shape.runFirst < shape.runLast;
        runFirst = std::max(runFirst, shape.runFirst), runLast = std::min(runLast, shape.runLast);
    }
    if (first >= last) return {0, 0, 0, 0, 0};
    first = std::max(0, first - radius), last = std::min(width, last + radius);
    runFirst = std::clamp(runFirst + radius, first, last);
    runLast = std::clamp(runLast - radius, runFirst, last);
    if (!sameRun || runFirst >= runLast) return {first, last, last, last, 0};
    return {first, last, runFirst, runLast, value};
}

// The blur of an alpha plane whose windows are too large for single precision: 32-bit column
// sums, 64-bit window totals and exact integer division.
void BlurLargePlane(const BYTE* alphas, BYTE* target, INT width, INT height, INT radius) {
    ColumnSums<std::uint32_t> columns(width, radius);
    std::uint32_t* sums = columns.Pixel(0);
    auto alphaRow = [&](INT r) {
        return r >= 0 && r < height ? alphas + static_cast<std::size_t>(r) * width : nullptr;
    };
    std::vector<ExactDivider> dividers;
    INT rowsIn = 0;
    for (INT r = 0; r <= std::min(radius, height - 1); ++r)
        for (INT x = 0; x < width; ++x) sums[4 * x] += alphaRow(r)[x];
    for (INT r = 0; r < height; ++r) {
        if (r > 0) {
            const BYTE* entering = alphaRow(r + radius);
            const BYTE* leaving = alphaRow(r - radius - 1);
            for (INT x = 0; x < width; ++x)
                sums[4 * x] += (entering ? entering[x] : 0) - (leaving ? leaving[x] : 0);
        }
        if (const INT covered = Covered(r, radius, height); covered != rowsIn) {
            rowsIn = covered;
            PrepareRow(rowsIn, width, radius, dividers);
        }
        std::uint64_t total = 0;
        for (INT index = 0; index <= 2 * radius; ++index) total += columns.Slot(index)[0];
        BYTE* out = target + static_cast<std::size_t>(r) * width;
        for (INT x = 0; x < width; ++x) {
            total += columns.Slot(x + 2 * radius + 1)[0];
            total -= columns.Slot(x)[0];
            out[x] = static_cast<BYTE>(dividers[Covered(x, radius, width)].Divide(total));
        }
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
        const INT width = source.width;
        BlurAlphaPlane(
            alphas.data(), width, source.height, radius, PixelsOfColour{colour},
            [&](INT) {
                return RowPlan{0, width, width, width, 0};
            },
            [&](INT row) { return target.Row(row); });
        return;
    }
    // With radius < width, height, a window of at most 8192 pixels is at most 179 rows high, so
    // the single-precision path's column sums fit in 16 bits.
    if (largestCount <= kSinglePrecisionCount)
        BlurWith<std::uint16_t, std::vector<float>>(source, target, radius);
    else
        BlurWith<std::uint32_t, std::vector<ExactDivider>>(source, target, radius);
}

void BoxBlurPlane(const BYTE* source, BYTE* target, INT width, INT height, INT radius) {
    const std::uint64_t largestCount = static_cast<std::uint64_t>(Covered(radius, radius, width)) *
                                       Covered(radius, radius, height);
    if (largestCount > kSinglePrecisionCount) {
        BlurLargePlane(source, target, width, height, radius);
        return;
    }
    std::vector<RowShape> shapes(height);
    for (INT row = 0; row < height; ++row)
        shapes[row] = ShapeOfRow(source + static_cast<std::size_t>(row) * width, width);
    BlurAlphaPlane(
        source, width, height, radius, PlaneBytes{},
        [&](INT row) { return PlanFromShapes(shapes, row, radius, width); },
        [&](INT row) { return target + static_cast<std::size_t>(row) * width; });
}
