/*
 * Blends rows of 32-bit pixels by the source's alpha, by that alpha scaled with a master value, or
 * by one constant weight, and builds bitmap and device-context blends on top. SelectBlendFunctions
 * points the shared row pointers, which start out plain, at the plain or the lane formulas; the
 * lanes' vector and scalar forms must agree bit for bit. AlphaBlendDIB works directly on two
 * 32-bit sections when the sizes match and otherwise hands over to AlphaBlendViaBitmaps. That one
 * tries a stretch without scratch, then fills equal-sized scratch sections and calls AlphaBlendDIB
 * back, which now takes its direct path, so the mutual calls end.
 */
#include "kqcontrols/ColorBlend.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Records the form chosen by the last SelectBlendFunctions call; it and the two pointers below
// change together and have to stay consistent.
bool MMXPresent = false;
TBlendPixelRowProc BlendPixelRow = &BlendPixelRowPlain;
TBlendPixelRowMasterProc BlendPixelRowMaster = &BlendPixelRowMasterPlain;

namespace {

using Pixel = std::uint32_t;

// Going through memcpy makes the read valid for any row alignment and element type. On
// little-endian x86 the fourth byte lands in bits 24 to 31, which is why the row functions take
// alpha as the pixel shifted right by 24.
Pixel Load(const void* row, int index) {
    Pixel pixel;
    std::memcpy(&pixel, static_cast<const BYTE*>(row) + std::size_t(index) * 4, 4);
    return pixel;
}
void Store(void* row, int index, Pixel pixel) {
    std::memcpy(static_cast<BYTE*>(row) + std::size_t(index) * 4, &pixel, 4);
}
unsigned Channel(Pixel pixel, int shift) {
    return (pixel >> shift) & 0xFF;
}

// The lanes' formula: (F * w + D * (256 - w) + 128) shr 8 per channel; `rounding` 0 for the
// constant blend, which has no rounding term.
Pixel MixLanes(Pixel source, Pixel dest, unsigned weight, unsigned rounding) {
    // With F 200, D 100 and w 128 a channel gives (25600 + 12800 + 128) shr 8 = 150. The two
    // weights add up to 256, so w 0 returns D unchanged. All four bytes are mixed, alpha included.
    Pixel result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned mixed =
            (Channel(source, shift) * weight + Channel(dest, shift) * (256 - weight) + rounding) >>
            8;
        result |= Pixel(mixed & 0xFF) << shift;
    }
    return result;
}

// The plain formula on blue, green and red: ((F * w + 128) shr 8) + ((D * (255 - w) + 128) shr 8).
Pixel MixPlain(Pixel source, Pixel dest, unsigned weight, int channels) {
    // Each term is rounded on its own and the weights add up to 255, so results can differ by one
    // from MixLanes. F 200, D 100 and w 128 give 100 + 50 = 150. Bytes beyond `channels` stay 0 in
    // the result.
    Pixel result = 0;
    for (int shift = 0; shift < channels * 8; shift += 8) {
        const unsigned mixed = ((Channel(source, shift) * weight + 128) >> 8) +
                               ((Channel(dest, shift) * (255 - weight) + 128) >> 8);
        result |= Pixel(mixed & 0xFF) << shift;
    }
    return result;
}

// Adding 1 to alpha makes an opaque pixel weigh exactly `master`: 256 * master shr 8. Alpha 0
// gives master shr 8, which is 0 for a master up to 255, so transparent pixels stay without
// effect.
unsigned MasterWeightMMX(unsigned alpha, unsigned master) {
    return ((alpha + 1) * master) >> 8;
}

// One pixel at a time in the lanes' formulas: the tail of the vector paths and their reference.
void RowMMXScalar(const void* source, void* dest, int from, int count) {
    for (int index = from; index < count; ++index) {
        const Pixel f = Load(source, index);
        const unsigned alpha = f >> 24;
        if (alpha == 0) continue;
        // An opaque pixel is copied because the mix cannot reproduce it: F 255 over D 0 at w 255
        // gives (65025 + 128) shr 8 = 254.
        Store(dest, index, alpha == 255 ? f : MixLanes(f, Load(dest, index), alpha, 128));
    }
}
void RowMasterMMXScalar(const void* source, void* dest, int from, int count, unsigned master) {
    for (int index = from; index < count; ++index) {
        const Pixel f = Load(source, index);
        const unsigned weight = MasterWeightMMX(f >> 24, master);
        // Skipping weight 0 only saves work: the mix would give (D * 256 + 128) shr 8 = D, which
        // is what the vector path computes for such pixels.
        if (weight != 0) Store(dest, index, MixLanes(f, Load(dest, index), weight, 128));
    }
}
void RowConstScalar(const void* source, void* dest, int from, int count, unsigned constant) {
    for (int index = from; index < count; ++index)
        Store(dest, index, MixLanes(Load(source, index), Load(dest, index), constant, 0));
}

// The weights of each pixel's lanes: its alpha (lane 3) in all four lanes.
__m128i AlphaInLanes(__m128i pixels16) {
    // Selector 0xFF picks lane 3 four times. The low shuffle serves the first pixel of the
    // register and the high shuffle the second, each leaving the other half alone.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF);
}
WIN_AVX2 __m256i AlphaInLanes256(__m256i pixels16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels16, 0xFF), 0xFF);
}

// (D * 256 + (F - D) * w + rounding) shr 8 in 16-bit lanes; the true value lies in 0 ... 65535,
// so the lanes' wrap-around never shows.
__m128i Mix16(__m128i f, __m128i d, __m128i weight, __m128i rounding) {
    // F 100, D 200 and w 128 show the wrap: (F - D) * w is -12800, held as 52736, and adding 51200
    // + 128 wraps to 38528, which shifted gives 150. The final shift has to be the logical one,
    // since sums above 32767 would count as negative in an arithmetic shift.
    const __m128i scaled = _mm_add_epi16(_mm_slli_epi16(d, 8), rounding);
    return _mm_srli_epi16(_mm_add_epi16(scaled, _mm_mullo_epi16(_mm_sub_epi16(f, d), weight)), 8);
}
WIN_AVX2 __m256i Mix16x(__m256i f, __m256i d, __m256i weight, __m256i rounding) {
    const __m256i scaled = _mm256_add_epi16(_mm256_slli_epi16(d, 8), rounding);
    return _mm256_srli_epi16(
        _mm256_add_epi16(scaled, _mm256_mullo_epi16(_mm256_sub_epi16(f, d), weight)), 8);
}

// Decides what the `factor` argument of the templates below means: ignored for SourceAlpha, the
// master value for Master, and the weight itself for Constant. Being a template argument, it costs
// no test per pixel.
enum class Weight { SourceAlpha, Master, Constant };

// Four pixels: the weight per pixel by kind, opaque sources replacing for SourceAlpha.
template <Weight kind>
__m128i Blend4(__m128i f, __m128i d, __m128i factor) {
    // Unpacking against zero widens each byte to a 16-bit lane, two pixels per half, leaving room
    // for the products.
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi16(kind == Weight::Constant ? 0 : 128);
    __m128i halves[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i f16 = half ? _mm_unpackhi_epi8(f, zero) : _mm_unpacklo_epi8(f, zero);
        const __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
        __m128i weight = factor;
        if (kind != Weight::Constant) weight = AlphaInLanes(f16);
        // The same sum as MasterWeightMMX. Its largest product, 256 * 255 = 65280, still fits an
        // unsigned 16-bit lane, so the low half of the multiplication is the whole product.
        if (kind == Weight::Master)
            weight = _mm_srli_epi16(
                _mm_mullo_epi16(_mm_add_epi16(weight, _mm_set1_epi16(1)), factor), 8);
        halves[half] = Mix16(f16, d16, weight, rounding);
    }
    // After the shift in Mix16 each lane is at most 255, so the saturating pack changes no value.
    const __m128i mixed = _mm_packus_epi16(halves[0], halves[1]);
    if (kind != Weight::SourceAlpha) return mixed;
    // The comparison fills a pixel's 32 bits with ones where alpha is 255, so the and/andnot pair
    // takes the whole source pixel there and the mixed one elsewhere. This matches the copy in
    // RowMMXScalar and needs only SSE2.
    const __m128i opaque = _mm_cmpeq_epi32(_mm_srli_epi32(f, 24), _mm_set1_epi32(255));
    return _mm_or_si128(_mm_and_si128(opaque, f), _mm_andnot_si128(opaque, mixed));
}

// Blend4 for eight pixels. The 256-bit unpack and pack instructions work within each 128-bit half,
// so the pack exactly undoes the two unpacks and the pixels keep their order without a
// permutation.
template <Weight kind>
WIN_AVX2 __m256i Blend8(__m256i f, __m256i d, __m256i factor) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rounding = _mm256_set1_epi16(kind == Weight::Constant ? 0 : 128);
    __m256i halves[2];
    for (int half = 0; half < 2; ++half) {
        const __m256i f16 = half ? _mm256_unpackhi_epi8(f, zero) : _mm256_unpacklo_epi8(f, zero);
        const __m256i d16 = half ? _mm256_unpackhi_epi8(d, zero) : _mm256_unpacklo_epi8(d, zero);
        __m256i weight = factor;
        if (kind != Weight::Constant) weight = AlphaInLanes256(f16);
        if (kind == Weight::Master)
            weight = _mm256_srli_epi16(
                _mm256_mullo_epi16(_mm256_add_epi16(weight, _mm256_set1_epi16(1)), factor), 8);
        halves[half] = Mix16x(f16, d16, weight, rounding);
    }
    const __m256i mixed = _mm256_packus_epi16(halves[0], halves[1]);
    if (kind != Weight::SourceAlpha) return mixed;
    const __m256i opaque = _mm256_cmpeq_epi32(_mm256_srli_epi32(f, 24), _mm256_set1_epi32(255));
    return _mm256_blendv_epi8(mixed, f, opaque);
}

// The whole vectors of a row; answers how many pixels they covered.
template <Weight kind>
int Row128(const void* source, void* dest, int count, int factor) {
    const __m128i factors = _mm_set1_epi16(short(factor));
    int index = 0;
    // Only whole groups of four are touched, so nothing past `count` is read or written: 13 pixels
    // give 12 here and leave one to the scalar tail. Loads and stores are the unaligned kind
    // because a row may start at any pixel.
    for (; index + 4 <= count; index += 4) {
        const auto* from =
            reinterpret_cast<const __m128i*>(static_cast<const BYTE*>(source) + index * 4);
        auto* to = reinterpret_cast<__m128i*>(static_cast<BYTE*>(dest) + index * 4);
        _mm_storeu_si128(to, Blend4<kind>(_mm_loadu_si128(from), _mm_loadu_si128(to), factors));
    }
    return index;
}

// The eight-pixel counterpart of Row128: 13 pixels give 8 here and leave 5. It uses AVX2
// instructions, so it has to be reached through VectorPart, which checks the processor's width.
template <Weight kind>
WIN_AVX2 int Row256(const void* source, void* dest, int count, int factor) {
    const __m256i factors = _mm256_set1_epi16(short(factor));
    int index = 0;
    for (; index + 8 <= count; index += 8) {
        const auto* from =
            reinterpret_cast<const __m256i*>(static_cast<const BYTE*>(source) + index * 4);
        auto* to = reinterpret_cast<__m256i*>(static_cast<BYTE*>(dest) + index * 4);
        _mm256_storeu_si256(
            to, Blend8<kind>(_mm256_loadu_si256(from), _mm256_loadu_si256(to), factors));
    }
    return index;
}

// The requested width is capped at what the processor offers, so a caller may ask for too much.
// With neither vector width available it answers 0, and the caller's scalar loop then does the row
// from its first pixel.
template <Weight kind>
int VectorPart(const void* source, void* dest, int count, int factor, win::VectorWidth width) {
    switch (std::min(width, win::WidestVectorWidth())) {
        case win::VectorWidth::k256:
            return Row256<kind>(source, dest, count, factor);
        case win::VectorWidth::k128:
            return Row128<kind>(source, dest, count, factor);
        default:
            return 0;
    }
}

// Adapts the function with a width parameter to the shape of the row pointer; the width is asked
// for on each call.
void BlendPixelRowMMXSelected(const void* source, void* dest, int count) {
    BlendPixelRowMMX(source, dest, count, win::WidestVectorWidth());
}
void BlendPixelRowMasterMMXSelected(const void* source, void* dest, int count, int master) {
    BlendPixelRowMasterMMX(source, dest, count, master, win::WidestVectorWidth());
}

}  // namespace

bool HasMMX() {
    // Every x86-64 processor has the identification instruction, a family above 5 and MMX.
    return true;
}

void SelectBlendFunctions() {
    SelectBlendFunctions(HasMMX() ? TBlendForm::MMX : TBlendForm::Plain);
}

// Sets the flag and both pointers as one step, so the row and master blends always come from the
// same family of formulas.
void SelectBlendFunctions(TBlendForm form) {
    MMXPresent = form == TBlendForm::MMX;
    BlendPixelRow = MMXPresent ? &BlendPixelRowMMXSelected : &BlendPixelRowPlain;
    BlendPixelRowMaster = MMXPresent ? &BlendPixelRowMasterMMXSelected : &BlendPixelRowMasterPlain;
}

void BlendPixelRowPlain(const void* source, void* dest, int count) {
    for (int index = 0; index < count; ++index) {
        const Pixel f = Load(source, index);
        const unsigned alpha = f >> 24;
        if (alpha == 0) continue;
        // All four channels are mixed, so the destination's alpha byte becomes a blend too, unlike
        // in the master form below.
        Store(dest, index, alpha == 255 ? f : MixPlain(f, Load(dest, index), alpha, 4));
    }
}

void BlendPixelRowMasterPlain(const void* source, void* dest, int count, int masterAlpha) {
    // Clamping keeps the weight within 0 to 255; a larger one would make 255 - weight wrap around
    // in unsigned arithmetic.
    const unsigned master = unsigned(std::clamp(masterAlpha, 0, 255));
    for (int index = 0; index < count; ++index) {
        const Pixel f = Load(source, index);
        const unsigned alpha = f >> 24;
        if (alpha == 0) continue;
        // Here the 1 goes to the master, so master 255 leaves alpha as it is. The lanes add it to
        // alpha instead, and small values differ: alpha 1 with master 128 weighs 129 shr 8 = 0
        // here but 256 shr 8 = 1 in MasterWeightMMX.
        const unsigned weight = ((master + 1) * alpha) >> 8;
        if (weight == 0) continue;
        // Blue, green and red only: the result's alpha byte is 0.
        Store(dest, index, MixPlain(f, Load(dest, index), weight, 3));
    }
}

void BlendPixelRowMMX(const void* source, void* dest, int count, win::VectorWidth width) {
    if (count <= 0) return;
    // The vector part answers the index where it stopped, and the scalar loop continues from there
    // with the same formula, so the seam does not show in the pixels.
    const int done = VectorPart<Weight::SourceAlpha>(source, dest, count, 0, width);
    RowMMXScalar(source, dest, done, count);
}

void BlendPixelRowMasterMMX(const void* source, void* dest, int count, int masterAlpha,
                            win::VectorWidth width) {
    if (count <= 0) return;
    const int master = std::clamp(masterAlpha, 0, 255);
    const int done = VectorPart<Weight::Master>(source, dest, count, master, width);
    RowMasterMMXScalar(source, dest, done, count, unsigned(master));
}

void BlendPixelRowConst(const void* source, void* dest, int count, int constAlpha,
                        win::VectorWidth width) {
    if (count <= 0) return;
    // The constant weighs every pixel alike, ignoring source alpha, and there is no shortcut for 0
    // or 255. Weight 0 still gives D back, as D * 256 shr 8 is D.
    const int constant = std::clamp(constAlpha, 0, 255);
    const int done = VectorPart<Weight::Constant>(source, dest, count, constant, width);
    RowConstScalar(source, dest, done, count, unsigned(constant));
}

namespace {

// The part [first, last) of a span of `count` that lies inside both extents, the span starting
// at `a` in one and at `b` in the other.
struct Span {
    std::int64_t first;
    std::int64_t last;
};
Span CommonSpan(std::int64_t count, std::int64_t a, std::int64_t extentA, std::int64_t b,
                std::int64_t extentB) {
    // Count 10 with a -3 in an extent of 5 and b 2 in an extent of 20 gives first 3 and last 8:
    // offsets 3 to 7, which are 0 to 4 in one and 5 to 9 in the other. No overlap shows as first
    // >= last, so callers must test for it. The 64-bit type keeps the negations and differences of
    // int coordinates from overflowing.
    return Span{std::max({std::int64_t(0), -a, -b}), std::min({count, extentA - a, extentB - b})};
}

// A 32-bit top-down section of the size selected into a new memory context.
class ScratchSection {
public:
    ScratchSection(int width, int height) {
        BITMAPINFO info{};
        // The negative height asks for top-down rows.
        info.bmiHeader = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        m_dc = CreateCompatibleDC(nullptr);
        // The previous object is set only when both the section and the context exist and the
        // selection worked, so Made needs to look at nothing else.
        if (m_bitmap != nullptr) m_previous = SelectObject(m_dc, m_bitmap);
    }
    ~ScratchSection() {
        // The old bitmap goes back first, because GDI does not delete a bitmap that is still
        // selected into a context.
        if (m_previous != nullptr) SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
        if (m_bitmap != nullptr) DeleteObject(m_bitmap);
    }
    // The object owns its GDI handles, and a copy would delete them a second time.
    ScratchSection(const ScratchSection&) = delete;
    ScratchSection& operator=(const ScratchSection&) = delete;
    bool Made() const { return m_previous != nullptr; }
    HDC Dc() const { return m_dc; }

private:
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_previous = nullptr;
};

}  // namespace

bool ViewSection(HDC dc, TSectionView& view) {
    DIBSECTION record{};
    // GetObject fills a whole DIBSECTION only for a section; for a device-dependent bitmap it
    // answers the smaller BITMAP size, which fails the comparison. `view` is written only on
    // success, and its bits belong to the selected bitmap, so they last no longer than that bitmap
    // does.
    if (GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof record, &record) != int(sizeof record) ||
        record.dsBm.bmBits == nullptr) {
        return false;
    }
    view.bits = static_cast<BYTE*>(record.dsBm.bmBits);
    view.width = record.dsBmih.biWidth;
    view.bottomUp = record.dsBmih.biHeight > 0;
    view.height = std::abs(record.dsBmih.biHeight);
    view.bitsPerPixel = record.dsBmih.biBitCount;
    return true;
}

bool WhollyVisibleSection(HDC dc) {
    TSectionView view;
    RECT box{};
    POINT origin{};
    // A complex clip region can have a bounding box as large as the bitmap and still contain
    // holes, so only SIMPLEREGION counts.
    if (!ViewSection(dc, view) || view.bitsPerPixel != 32 || GetClipBox(dc, &box) != SIMPLEREGION ||
        !GetWindowOrgEx(dc, &origin)) {
        return false;
    }
    // The clip box is in logical coordinates, hence the comparison with the window origin: a 100 x
    // 50 section with origin (10, 20) needs the box (10, 20, 110, 70).
    return box.left == origin.x && box.top == origin.y && box.right - box.left == view.width &&
           box.bottom - box.top == view.height;
}

// Weaker than WhollyVisibleSection: the clip has to contain only `area`, given in the context's
// logical coordinates, not the whole bitmap.
bool WhollyVisibleArea(HDC dc, const RECT& area) {
    TSectionView view;
    RECT box{};
    return ViewSection(dc, view) && view.bitsPerPixel == 32 &&
           GetClipBox(dc, &box) == SIMPLEREGION && box.left <= area.left && box.top <= area.top &&
           area.right <= box.right && area.bottom <= box.bottom;
}

// Mind the parameter order: destX is paired with sourceY before the size, and sourceX with destY
// after it. False means a missing bitmap or a format other than 32 bits; a rectangle entirely
// outside either bitmap answers true with nothing drawn.
bool BlendBitmapRect(TBitmap* dest, TBitmap* source, int destX, int sourceY, int width, int height,
                     int sourceX, int destY, BYTE alpha) {
    if (dest == nullptr || source == nullptr || dest->PixelFormat() != pf32bit ||
        source->PixelFormat() != pf32bit) {
        return false;
    }
    const Span columns = CommonSpan(width, sourceX, source->Width(), destX, dest->Width());
    const Span rows = CommonSpan(height, sourceY, source->Height(), destY, dest->Height());
    if (rows.first >= rows.last || columns.first >= columns.last) return true;
    // A section's rows lie one stride apart (upwards when it is bottom-up): two scan lines of each
    // bitmap give every row.
    const auto rowOf = [](TBitmap* bitmap, std::int64_t first, std::int64_t last) {
        auto* base = static_cast<BYTE*>(bitmap->ScanLine(int(first)));
        // The step is negative for a bottom-up bitmap. With a single row it is 0 and never
        // matters, and the next scan line is not asked for because it may lie outside the bitmap.
        const std::ptrdiff_t step =
            last - first > 1 ? static_cast<BYTE*>(bitmap->ScanLine(int(first) + 1)) - base : 0;
        return [base, step, first](std::int64_t row) { return base + (row - first) * step; };
    };
    const auto sourceRow = rowOf(source, sourceY + rows.first, sourceY + rows.last);
    const auto destRow = rowOf(dest, destY + rows.first, destY + rows.last);
    for (std::int64_t i = rows.first; i < rows.last; ++i) {
        const BYTE* from = sourceRow(sourceY + i);
        BYTE* to = destRow(destY + i);
        BlendPixelRowMaster(from + (sourceX + columns.first) * 4, to + (destX + columns.first) * 4,
                            int(columns.last - columns.first), alpha);
        ClearMMXState();
    }
    return true;
}

// The height carries the row order in its sign, as in a bitmap header: 50 rows come back as 50
// when bottom-up and as -50 when top-down. Without a section both sizes are 0 and the result is
// null.
void* GetDIBSectionBits(HDC dc, int& width, int& height) {
    TSectionView view;
    if (!ViewSection(dc, view)) {
        width = 0;
        height = 0;
        return nullptr;
    }
    width = view.width;
    height = view.bottomUp ? view.height : -view.height;
    return view.bits;
}

namespace {

// Blends `count` pixels of a source row onto a destination row (alpha format 0 or AC_SRC_ALPHA).
void BlendRowBy(DWORD blendFunction, const BYTE* source, BYTE* dest, int count) {
    // The DWORD is a packed BLENDFUNCTION: constant alpha in bits 16 to 23, alpha format in bits
    // 24 to 31. So 0x01800000 means per-pixel alpha with constant 128 and goes to the master
    // blend, while 0x00800000 goes to the constant one.
    const int constAlpha = int((blendFunction >> 16) & 0xFF);
    if ((blendFunction >> 24) == 0) {
        BlendPixelRowConst(source, dest, count, constAlpha);
    } else if (constAlpha == 255) {
        BlendPixelRow(source, dest, count);
    } else {
        BlendPixelRowMaster(source, dest, count, constAlpha);
    }
    ClearMMXState();
}

// AlphaBlendViaBitmaps without its scratch copy, for a 32-bit source section in another bitmap
// blended onto a wholly visible 32-bit section: each row gathers its colour-on-colour samples (0
// where the source has no pixel, as the fresh scratch holds there) and blends them as
// AlphaBlendDIB blends the scratch. False when this does not apply.
bool StretchBlendSections(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                          int sourceY, int sourceWidth, int sourceHeight, DWORD blendFunction) {
    TSectionView from;
    TSectionView to;
    POINT sourceOrigin{};
    POINT destOrigin{};
    // Everything is checked before the first pixel is written, so after false the caller can still
    // take the scratch route. Equal bits are refused because rows written in place could be
    // sampled again by later rows.
    if (sourceWidth <= 0 || sourceHeight <= 0 || (blendFunction >> 24) > AC_SRC_ALPHA ||
        !ViewSection(source, from) || from.bitsPerPixel != 32 || !ViewSection(dest, to) ||
        from.bits == to.bits || !WhollyVisibleSection(dest) ||
        !GetWindowOrgEx(source, &sourceOrigin) || !GetWindowOrgEx(dest, &destOrigin)) {
        return false;
    }
    const std::int64_t fromX = std::int64_t(sourceX) - sourceOrigin.x;
    const std::int64_t fromY = std::int64_t(sourceY) - sourceOrigin.y;
    const std::int64_t toX = std::int64_t(x) - destOrigin.x;
    const std::int64_t toY = std::int64_t(y) - destOrigin.y;
    // Only the destination clips here, the first extent being the span itself. Positions without a
    // source pixel must stay in, as they blend as 0: with constant 128 a destination value of 100
    // becomes 50 there.
    const Span columns = CommonSpan(width, 0, width, toX, to.width);
    const Span rows = CommonSpan(height, 0, height, toY, to.height);
    if (columns.first >= columns.last) return true;
    std::vector<std::int64_t> picks;
    // The source columns are the same for each row, so they are worked out once. The pick uses the
    // offset in the full width, not in the clipped part, so clipping does not shift the sampling.
    for (std::int64_t i = columns.first; i < columns.last; ++i)
        picks.push_back(fromX + StretchPick(int(i), width, sourceWidth));
    std::vector<Pixel> gathered(picks.size());
    for (std::int64_t i = rows.first; i < rows.last; ++i) {
        const std::int64_t row = fromY + StretchPick(int(i), height, sourceHeight);
        const bool rowInside = row >= 0 && row < from.height;
        const BYTE* pixels = rowInside ? from.Row(row) : nullptr;
        for (std::size_t column = 0; column < picks.size(); ++column) {
            const std::int64_t pick = picks[column];
            // The row test comes first, so the null `pixels` of a row outside the source is never
            // read.
            gathered[column] =
                rowInside && pick >= 0 && pick < from.width ? Load(pixels, int(pick)) : 0;
        }
        BlendRowBy(blendFunction, reinterpret_cast<const BYTE*>(gathered.data()),
                   to.Row(toY + i) + (toX + columns.first) * 4, int(picks.size()));
    }
    return true;
}

}  // namespace

bool AlphaBlendDIB(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                   int sourceY, int sourceWidth, int sourceHeight, DWORD blendFunction) {
    if (sourceWidth <= 0 || sourceHeight <= 0) return false;
    if (sourceWidth != width || sourceHeight != height) {
        return AlphaBlendViaBitmaps(dest, x, y, width, height, source, sourceX, sourceY,
                                    sourceWidth, sourceHeight, blendFunction);
    }
    POINT sourceOrigin{};
    POINT destOrigin{};
    GetWindowOrgEx(source, &sourceOrigin);
    GetWindowOrgEx(dest, &destOrigin);
    if ((blendFunction >> 24) > AC_SRC_ALPHA) return true;
    TSectionView from;
    TSectionView to;
    // Direct access needs both sides as 32-bit sections; anything else is first brought into that
    // form by the scratch route.
    if (!ViewSection(source, from) || !ViewSection(dest, to) || from.bitsPerPixel != 32 ||
        to.bitsPerPixel != 32) {
        return AlphaBlendViaBitmaps(dest, x, y, width, height, source, sourceX, sourceY,
                                    sourceWidth, sourceHeight, blendFunction);
    }
    // Subtracting the window origin turns logical coordinates into pixel positions in the section:
    // x 15 with origin 10 is column 5.
    const std::int64_t fromX = std::int64_t(sourceX) - sourceOrigin.x;
    const std::int64_t fromY = std::int64_t(sourceY) - sourceOrigin.y;
    const std::int64_t toX = std::int64_t(x) - destOrigin.x;
    const std::int64_t toY = std::int64_t(y) - destOrigin.y;
    // Both extents clip here, so positions without a source pixel leave the destination untouched,
    // unlike in StretchBlendSections.
    const Span columns = CommonSpan(width, fromX, from.width, toX, to.width);
    const Span rows = CommonSpan(height, fromY, from.height, toY, to.height);
    // An empty span gives a negative difference; raised to 0, it stops the loop before any row
    // address is formed.
    const int count = int(std::max<std::int64_t>(columns.last - columns.first, 0));
    for (std::int64_t i = rows.first; i < rows.last && count > 0; ++i) {
        const BYTE* sourcePixels = from.Row(fromY + i) + (fromX + columns.first) * 4;
        BYTE* destPixels = to.Row(toY + i) + (toX + columns.first) * 4;
        BlendRowBy(blendFunction, sourcePixels, destPixels, count);
    }
    return true;
}

bool AlphaBlendViaBitmaps(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                          int sourceY, int sourceWidth, int sourceHeight, DWORD blendFunction) {
    if (width <= 0 || height <= 0) return false;
    if (StretchBlendSections(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                             sourceHeight, blendFunction)) {
        return true;
    }
    // Holds the source already stretched to the destination's size, so the blend that follows is
    // one to one.
    ScratchSection over(width, height);
    // AlphaBlend samples colour on colour whatever the contexts' stretch modes.
    if (over.Made()) SetStretchBltMode(over.Dc(), COLORONCOLOR);
    if (!over.Made() || !StretchBlt(over.Dc(), 0, 0, width, height, source, sourceX, sourceY,
                                    sourceWidth, sourceHeight, SRCCOPY)) {
        return false;
    }
    // A 32-bit section whose clip leaves the area whole takes the blend in place: the copy out
    // and back would give the same pixels.
    if (WhollyVisibleArea(dest, RECT{x, y, x + width, y + height}))
        return AlphaBlendDIB(dest, x, y, width, height, over.Dc(), 0, 0, width, height,
                             blendFunction);
    // Holds a copy of the destination to blend onto. Until the last BitBlt the real destination is
    // only read, so a failure on this route leaves it as it was.
    ScratchSection under(width, height);
    if (!under.Made() || !BitBlt(under.Dc(), 0, 0, width, height, dest, x, y, SRCCOPY))
        return false;
    // Equal sizes and two 32-bit scratch sections make this call take the direct path and not come
    // back here.
    if (!AlphaBlendDIB(under.Dc(), 0, 0, width, height, over.Dc(), 0, 0, width, height,
                       blendFunction)) {
        return false;
    }
    return BitBlt(dest, x, y, width, height, under.Dc(), 0, 0, SRCCOPY) != FALSE;
}
