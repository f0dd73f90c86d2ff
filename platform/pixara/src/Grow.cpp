#include "Grow.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "win/vectorwidth.h"

namespace {

// An alpha plane: width x height bytes, rows one after another.
struct AlphaPlane {
    BYTE* bytes;
    INT width;
    INT height;

    BYTE* Row(INT row) const { return bytes + static_cast<std::size_t>(row) * width; }
};

// values[i] = max(values[i], values[i + shift]) for i < count, 32 or 16 at a time in ascending
// order: every read lies at or past the next unwritten byte, so the update is safe in place.
WIN_AVX2 std::size_t MaxWithShifted256(BYTE* values, std::size_t count, std::size_t shift) {
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i));
        const __m256i there =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i + shift));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + i), _mm256_max_epu8(here, there));
    }
    return i;
}

const bool kHasAvx2 = win::WidestVectorWidth() == win::VectorWidth::k256;

void MaxWithShifted(BYTE* values, std::size_t count, std::size_t shift) {
    std::size_t i = kHasAvx2 ? MaxWithShifted256(values, count, shift) : 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i + shift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), _mm_max_epu8(here, there));
    }
    for (; i < count; ++i) values[i] = std::max(values[i], values[i + shift]);
}

// target[i] = max(target[i], source[i]) for i < count.
WIN_AVX2 std::size_t MaxInto256(BYTE* target, const BYTE* source, std::size_t count) {
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
        const __m256i there = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_max_epu8(here, there));
    }
    return i;
}

void MaxInto(BYTE* target, const BYTE* source, std::size_t count) {
    std::size_t i = kHasAvx2 ? MaxInto256(target, source, count) : 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_max_epu8(here, there));
    }
    for (; i < count; ++i) target[i] = std::max(target[i], source[i]);
}

// Turns values[i], for i < count, into the largest of the `length` entries values[i],
// values[i + step], ... in place: runs of 2, 4, 8 ... entries by doubling, then two overlapping
// runs give any other length. The buffer holds count + (length - 1) x step entries.
void RunMaximum(BYTE* values, std::size_t count, std::size_t step, INT length) {
    INT run = 1;
    for (; 2 * run <= length; run *= 2)
        MaxWithShifted(values, count + static_cast<std::size_t>(length - 2 * run) * step,
                       static_cast<std::size_t>(run) * step);
    if (run < length) MaxWithShifted(values, count, static_cast<std::size_t>(length - run) * step);
}

// How far the disc of radius n reaches to each side on its row dy, for dy = 0 up to the last row
// inside the picture: floor(sqrt(n^2 - dy^2)), which never grows with dy, cut to the picture's
// width (a longer reach finds nothing more).
std::vector<INT> RowReaches(INT n, INT width, INT height) {
    std::vector<INT> reaches;
    for (INT dy = 0; dy <= std::min(n, height - 1); ++dy)
        reaches.push_back(
            std::min(static_cast<INT>(std::sqrt(double(n) * n - double(dy) * dy)), width - 1));
    return reaches;
}

// A rectangle of the disc: every (dx, dy) with |dx| <= reach and |dy| <= rows.
struct DiscBand {
    INT reach;
    INT rows;
};

// The disc as the union of its widest rectangles: each distinct reach spans every row up to the
// last one having it.
std::vector<DiscBand> DiscBands(const std::vector<INT>& reaches) {
    std::vector<DiscBand> bands;
    for (INT dy = 0; dy < static_cast<INT>(reaches.size()); ++dy) {
        if (!bands.empty() && bands.back().reach == reaches[dy])
            bands.back().rows = dy;  // the same reach over more rows
        else
            bands.push_back({reaches[dy], dy});
    }
    return bands;
}

// The dilation over whole planes: the largest value over each rectangle of the disc is a run
// maximum along the rows then one along the columns, both on a copy of the alpha framed by zeros
// so that no run leaves it. Its working memory is a few planes whatever the disc's size.
void GrowByBands(const AlphaPlane& plane, const std::vector<INT>& reaches) {
    const INT width = plane.width, height = plane.height;
    const std::vector<DiscBand> bands = DiscBands(reaches);
    const INT marginX = bands.front().reach, marginY = bands.back().rows;
    const std::size_t pitch = static_cast<std::size_t>(width) + 2 * marginX;
    const std::size_t framedBytes = pitch * (static_cast<std::size_t>(height) + 2 * marginY);
    std::vector<BYTE> buffers(2 * framedBytes + static_cast<std::size_t>(width) * height, 0);
    BYTE* const alpha = buffers.data();
    BYTE* const band = alpha + framedBytes;
    BYTE* const grown = band + framedBytes;
    for (INT row = 0; row < height; ++row)
        std::memcpy(alpha + (row + marginY) * pitch + marginX, plane.Row(row), width);
    for (const DiscBand& rectangle : bands) {
        // band[i] becomes the largest alpha of the rectangle whose corner nearest the start is i.
        std::copy(alpha, alpha + framedBytes, band);
        const std::size_t rowRuns = framedBytes - 2 * rectangle.reach;
        RunMaximum(band, rowRuns, 1, 2 * rectangle.reach + 1);
        RunMaximum(band, rowRuns - 2 * rectangle.rows * pitch, pitch, 2 * rectangle.rows + 1);
        for (INT row = 0; row < height; ++row)
            MaxInto(grown + static_cast<std::size_t>(row) * width,
                    band + (row + marginY - rectangle.rows) * pitch + (marginX - rectangle.reach),
                    width);
    }
    std::memcpy(plane.bytes, grown, static_cast<std::size_t>(width) * height);
}

// The dilation row by row: for every row that enters, the largest values along the row within
// each distinct reach of the disc are kept in a ring of the 2 x rows + 1 rows the disc spans;
// each grown row is then the largest, over the disc's rows, of the kept row with that row's
// reach. Everything it touches stays in the cache, but the ring holds a row for each distinct
// reach and row of the disc, so it suits discs that are small beside the picture.
class RowRing {
public:
    RowRing(const AlphaPlane& plane, const std::vector<INT>& reaches)
        : m_plane(plane),
          m_reaches(reaches),
          m_margin(reaches.front()),
          m_slots(2 * reaches.size() - 1) {
        for (INT reach : reaches)
            if (m_distinct.empty() || m_distinct.back() != reach) m_distinct.push_back(reach);
        // Ascending, the order in which the run maxima along a row are built.
        std::reverse(m_distinct.begin(), m_distinct.end());
        for (INT reach : reaches)
            m_index.push_back(static_cast<INT>(
                std::find(m_distinct.begin(), m_distinct.end(), reach) - m_distinct.begin()));
        m_framed.assign(static_cast<std::size_t>(plane.width) + 2 * m_margin, 0);
        m_ring.resize(RingBytes(plane, reaches));
    }

    // The bytes of the ring for this plane and disc.
    static std::size_t RingBytes(const AlphaPlane& plane, const std::vector<INT>& reaches) {
        std::size_t distinct = 1;
        for (std::size_t dy = 1; dy < reaches.size(); ++dy)
            distinct += reaches[dy] != reaches[dy - 1];
        return (2 * reaches.size() - 1) * distinct * static_cast<std::size_t>(plane.width);
    }

    void Grow() {
        const INT rows = static_cast<INT>(m_reaches.size()) - 1;
        INT entered = 0;
        for (INT row = 0; row < m_plane.height; ++row) {
            for (; entered <= std::min(row + rows, m_plane.height - 1); ++entered) Enter(entered);
            Combine(row);
        }
    }

private:
    BYTE* Kept(INT row, INT reachIndex) {
        const std::size_t slot = static_cast<std::size_t>(row) % m_slots;
        return m_ring.data() + (slot * m_distinct.size() + reachIndex) * m_plane.width;
    }

    // Keeps the run maxima of the row for every distinct reach: runs of length 2 reach + 1,
    // framed by zeros, built from the shorter ones by doubling then one overlapping step.
    void Enter(INT row) {
        const INT width = m_plane.width;
        // The runs of the row before spilled into the left frame; the right one stays zero.
        std::memset(m_framed.data(), 0, m_margin);
        std::memcpy(m_framed.data() + m_margin, m_plane.Row(row), width);
        const std::size_t framed = m_framed.size();
        std::size_t run = 1;
        for (std::size_t k = 0; k < m_distinct.size(); ++k) {
            const std::size_t length = 2 * static_cast<std::size_t>(m_distinct[k]) + 1;
            for (; 2 * run < length; run *= 2)
                MaxWithShifted(m_framed.data(), framed - 2 * run + 1, run);
            if (run < length) MaxWithShifted(m_framed.data(), framed - length + 1, length - run);
            run = length;
            std::memcpy(Kept(row, static_cast<INT>(k)), m_framed.data() + m_margin - m_distinct[k],
                        width);
        }
    }

    void Combine(INT row) {
        BYTE* out = m_plane.Row(row);
        const std::size_t width = m_plane.width;
        std::memcpy(out, Kept(row, m_index[0]), width);
        for (INT dy = 1; dy < static_cast<INT>(m_reaches.size()); ++dy) {
            if (row - dy >= 0) MaxInto(out, Kept(row - dy, m_index[dy]), width);
            if (row + dy < m_plane.height) MaxInto(out, Kept(row + dy, m_index[dy]), width);
        }
    }

    const AlphaPlane& m_plane;
    const std::vector<INT>& m_reaches;
    const INT m_margin;
    const std::size_t m_slots;
    std::vector<INT> m_distinct;  // the distinct reaches, ascending
    std::vector<INT> m_index;     // for each row dy of the disc, its reach in m_distinct
    std::vector<BYTE> m_framed;   // one row between m_margin zeros on each side
    std::vector<BYTE> m_ring;
};

// Grows the plane by the disc of radius n > 0: row by row while the ring is no larger than the
// plane twice over, else over whole planes.
void GrowPlane(const AlphaPlane& plane, INT n) {
    const std::vector<INT> reaches = RowReaches(n, plane.width, plane.height);
    const std::size_t planeBytes = static_cast<std::size_t>(plane.width) * plane.height;
    if (RowRing::RingBytes(plane, reaches) <= 2 * planeBytes)
        RowRing(plane, reaches).Grow();
    else
        GrowByBands(plane, reaches);
}

// The alpha bytes of `count` pixels, 16 at a time.
void ReadAlphas(const BYTE* pixels, INT count, BYTE* alphas) {
    INT x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i* from = reinterpret_cast<const __m128i*>(pixels + 4 * x);
        const __m128i a0 = _mm_srli_epi32(_mm_loadu_si128(from), 24);
        const __m128i a1 = _mm_srli_epi32(_mm_loadu_si128(from + 1), 24);
        const __m128i a2 = _mm_srli_epi32(_mm_loadu_si128(from + 2), 24);
        const __m128i a3 = _mm_srli_epi32(_mm_loadu_si128(from + 3), 24);
        const __m128i words = _mm_packs_epi32(a0, a1), more = _mm_packs_epi32(a2, a3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alphas + x), _mm_packus_epi16(words, more));
    }
    for (; x < count; ++x) alphas[x] = pixels[4 * x + 3];
}

// Sets the alpha bytes of `count` pixels, keeping their colours.
void WriteAlphas(BYTE* pixels, INT count, const BYTE* alphas) {
    INT x = 0;
    const __m128i colours = _mm_set1_epi32(0x00FFFFFF), zero = _mm_setzero_si128();
    for (; x + 16 <= count; x += 16) {
        __m128i* to = reinterpret_cast<__m128i*>(pixels + 4 * x);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alphas + x));
        const __m128i low = _mm_unpacklo_epi8(zero, bytes), high = _mm_unpackhi_epi8(zero, bytes);
        const __m128i shifted[4] = {_mm_unpacklo_epi16(zero, low), _mm_unpackhi_epi16(zero, low),
                                    _mm_unpacklo_epi16(zero, high), _mm_unpackhi_epi16(zero, high)};
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(
                to + k, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(to + k), colours), shifted[k]));
    }
    for (; x < count; ++x) pixels[4 * x + 3] = alphas[x];
}

}  // namespace

void GrowAlphaPlane(BYTE* plane, INT width, INT height, INT n) {
    if (n > 0 && width > 0 && height > 0) GrowPlane({plane, width, height}, n);
}

void GrowAlpha(const PixelView& view, INT n) {
    if (n <= 0) return;
    std::vector<BYTE> alpha(static_cast<std::size_t>(view.width) * view.height);
    const AlphaPlane plane{alpha.data(), view.width, view.height};
    for (INT row = 0; row < view.height; ++row)
        ReadAlphas(view.Row(row), view.width, plane.Row(row));
    GrowPlane(plane, n);
    for (INT row = 0; row < view.height; ++row)
        WriteAlphas(view.Row(row), view.width, plane.Row(row));
}

std::vector<BYTE> OutlineAlpha(const PixelView& source, INT size) {
    const INT width = source.width + 2 * size, height = source.height + 2 * size;
    std::vector<BYTE> alpha(static_cast<std::size_t>(width) * height, 0);
    const AlphaPlane plane{alpha.data(), width, height};
    for (INT row = 0; row < source.height; ++row)
        ReadAlphas(source.Row(row), source.width, plane.Row(row + size) + size);
    if (size > 0) GrowPlane(plane, size);
    return alpha;
}

void DrawOutline(const std::vector<BYTE>& alpha, const BYTE colour[4], const PixelView& target) {
    std::uint32_t pixels[256];
    const std::uint32_t bgr = colour[0] | colour[1] << 8 | colour[2] << 16;
    for (std::uint32_t a = 0; a < 256; ++a) pixels[a] = bgr | ((a * colour[3] + 127) / 255) << 24;
    const AlphaPlane plane{const_cast<BYTE*>(alpha.data()), target.width, target.height};
    for (INT row = 0; row < target.height; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(target.Row(row));
        const BYTE* from = plane.Row(row);
        // An opaque colour keeps every alpha: the row is the colour with the plane's alphas.
        if (colour[3] == 255) {
            std::fill(out, out + target.width, bgr);
            WriteAlphas(target.Row(row), target.width, from);
            continue;
        }
        for (INT x = 0; x < target.width; ++x) out[x] = pixels[from[x]];
    }
}
