/*
 * Draws a masked, moving sub-picture straight onto a 32-bit frame, working on alpha planes. Draw
 * runs the steps in a fixed order, each reading what the former left in the members: Move fills
 * m_moved, Cut derives m_masked from it, Outline adds m_outline and the picture's spans, Shadow
 * makes the blurred m_shadow and its spans. Compose then walks the frame's rows, copies opaque
 * runs and hands the rest to DrawEdges. The buffers stay allocated between frames and keep old
 * bytes, so each step has to overwrite or clear whatever a later one reads.
 */
#include "InFrameDrawing.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "MaskResourceObj.h"

namespace {

constexpr INT kFlipModes = 3;
// Farther shadows take the pipeline, whose drawing checks every size.
constexpr INT kFarthestShadow = 65536;
// Eight alpha bytes of 255 read as one integer; as all bytes are equal, the machine's byte order
// does not matter.
constexpr std::uint64_t kEightOpaque = ~std::uint64_t{0};

// x / 255 rounded, exact for 0 <= x <= 65535: the image library's blending rounds so.
std::uint32_t DivideBy255(std::uint32_t x) {
    // Adding 128 first makes the division round to nearest: 127 gives 255 >> 8 = 0, while 128
    // gives (256 + 1) >> 8 = 1. The largest product, 255 * 255 = 65025, gives exactly 255.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The columns from the first to the last non-zero byte of a row, eight bytes a step where they
// are all 0.
subpic::RowSpan NonZeroSpan(const BYTE* row, INT count) {
    // The memcpy reads eight bytes at any alignment, and the byte loops then find the exact ends.
    // A row of zeros gives {count, count}, not {0, 0}, so callers must test first against last to
    // see that it is empty.
    INT first = 0, last = count;
    std::uint64_t eight;
    while (first + 8 <= last && (std::memcpy(&eight, row + first, 8), eight == 0)) first += 8;
    while (first < last && row[first] == 0) ++first;
    while (last - 8 >= first && (std::memcpy(&eight, row + last - 8, 8), eight == 0)) last -= 8;
    while (last > first && row[last - 1] == 0) --last;
    return {first, last};
}

// Clears the bytes of a row outside columns first .. last - 1, which are written otherwise: each
// byte of a plane is written once a frame.
void ClearAround(BYTE* row, INT width, INT first, INT last) {
    // Needs 0 <= first <= last <= width, since a negative difference would turn into a huge size.
    // With first and last equal the whole row is cleared.
    std::memset(row, 0, std::size_t(first));
    std::memset(row + last, 0, std::size_t(width - last));
}

// A span of plane columns moved to frame columns starting at `left`, cut to the frame's width.
subpic::RowSpan OnFrame(subpic::RowSpan span, INT left, INT width) {
    // Columns 2 .. 9, the span {2, 10}, with left = -4 become {0, 6}. An empty result is always
    // {0, 0}, which lets Compose take the larger last of two spans without checking for empty
    // ones.
    const INT first = std::max(span.first + left, 0), last = std::min(span.last + left, width);
    return first < last ? subpic::RowSpan{first, last} : subpic::RowSpan{0, 0};
}

// The cut picture's alpha over columns first .. last - 1 of a row, sixteen pixels a step in
// 16-bit lanes (m (a + 1) stays below 2^16).
void CutRow(const std::uint32_t* from, const BYTE* mask, BYTE* alpha, INT first, INT last) {
    // Each result is mask * (alpha + 1) >> 8: a mask of 128 under an opaque pixel gives 128 * 256
    // >> 8 = 128. 255 comes out only when mask and alpha are both 255, and Compose relies on that
    // when it copies pixels unblended. Zero bytes interleaved with the mask widen it to 16 bits.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    INT x = first;
    for (; x + 16 <= last; x += 16) {
        const __m128i* pixels = reinterpret_cast<const __m128i*>(from + x);
        const __m128i low = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(pixels), 24),
                                            _mm_srli_epi32(_mm_loadu_si128(pixels + 1), 24));
        const __m128i high = _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(pixels + 2), 24),
                                             _mm_srli_epi32(_mm_loadu_si128(pixels + 3), 24));
        const __m128i masks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x));
        const __m128i cutLow = _mm_srli_epi16(
            _mm_mullo_epi16(_mm_add_epi16(low, one), _mm_unpacklo_epi8(masks, zero)), 8);
        const __m128i cutHigh = _mm_srli_epi16(
            _mm_mullo_epi16(_mm_add_epi16(high, one), _mm_unpackhi_epi8(masks, zero)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + x), _mm_packus_epi16(cutLow, cutHigh));
    }
    // The columns left over, fewer than sixteen, go singly, so nothing past last is read or
    // written.
    for (; x < last; ++x) alpha[x] = static_cast<BYTE>(subpic::MaskedAlpha(from[x] >> 24, mask[x]));
}

// The bordered picture's alpha, the picture's drawn over its outline's, as the image library
// blends it.
std::uint32_t BorderedAlpha(std::uint32_t picture, std::uint32_t outline) {
    // The sum never exceeds 65025, which is within DivideBy255's range. A picture alpha of 128
    // over an outline of 255 gives 32640 + 32385 = 65025, so 255; over an outline of 0 it stays
    // 128.
    return DivideBy255(picture * 255 + outline * (255 - picture));
}

// x / 255 rounded in 16-bit lanes, as DivideBy255: (x + 128) x 257 / 2^16.
__m128i DivideWordsBy255(__m128i x) {
    // With y = x + 128, y * 257 is y * 256 + y, so its high half equals (y + (y >> 8)) >> 8. The
    // addition must not wrap: x may be at most 65407, and the blend's sums end at 65025.
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Eight alphas in 16-bit lanes of the bordered picture, and as the silhouette takes them: times
// the multiplier / 2^16 (at most 2^16, which keeps them).
__m128i SilhouetteWords(__m128i picture, __m128i outline, const std::uint32_t multiplier) {
    const __m128i most = _mm_set1_epi16(255);
    const __m128i bordered = DivideWordsBy255(_mm_add_epi16(
        _mm_mullo_epi16(picture, most), _mm_mullo_epi16(outline, _mm_sub_epi16(most, picture))));
    // 65536 does not fit a 16-bit lane and would become 0, hence its own case. A smaller
    // multiplier takes the high half of the product: 200 * 32768 / 65536 = 100.
    return multiplier == 65536
               ? bordered
               : _mm_mulhi_epu16(bordered, _mm_set1_epi16(static_cast<short>(multiplier)));
}

// The silhouette of columns first .. last - 1 of a row, by an exact multiplier; without an
// outline, the picture's alpha is the bordered one (an outline of 0 gives that).
void SilhouetteRow(const BYTE* picture, const BYTE* outline, BYTE* out, INT first, INT last,
                   std::uint32_t multiplier) {
    const __m128i zero = _mm_setzero_si128();
    INT x = first;
    // Past 100 percent the products leave 16 bits: those go one at a time.
    for (; multiplier <= 65536 && x + 16 <= last; x += 16) {
        const __m128i alphas = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture + x));
        const __m128i outer =
            outline ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(outline + x)) : zero;
        const __m128i low = SilhouetteWords(_mm_unpacklo_epi8(alphas, zero),
                                            _mm_unpacklo_epi8(outer, zero), multiplier);
        const __m128i high = SilhouetteWords(_mm_unpackhi_epi8(alphas, zero),
                                             _mm_unpackhi_epi8(outer, zero), multiplier);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    // Takes the tail of a row, or the whole span when the multiplier is above 65536, with the same
    // formula in 32 bits.
    for (; x < last; ++x)
        out[x] = static_cast<BYTE>(
            (BorderedAlpha(picture[x], outline ? outline[x] : 0) * multiplier) >> 16);
}

}  // namespace

bool InFrameDrawing::Suits(const SubPicSettings& settings) {
    // The cast gives null for no mask or one of another class, and both are refused. Draw leans on
    // these answers: Move calls settings.motion without a check, and DrawEdges uses colourBegin
    // alone because both border colours are equal here. Border and shadow values count only when
    // they are enabled.
    const auto* mask = dynamic_cast<const CMaskResourceObj*>(settings.mask.Get());
    const BorderInfo& border = settings.border;
    return mask && mask->Kind() == kMaskStill && settings.motion && !settings.metadata &&
           (settings.flipMode < 1 || settings.flipMode > kFlipModes) &&
           !settings.colourKey.enable && !settings.photoFrame && settings.photoFrameFile.empty() &&
           !settings.glare &&
           (!border.enable ||
            (border.colourBegin == border.colourEnd && border.blur == 0 && border.size >= 0)) &&
           (!settings.shadow.enable ||
            (settings.shadow.blur >= 0 && std::abs(settings.shadow.distance) <= kFarthestShadow));
}

HRESULT InFrameDrawing::Draw(PixImage* target, PixImage* source, INT index, INT count,
                             const SubPicSettings& settings) {
    auto* mask = dynamic_cast<CMaskResourceObj*>(settings.mask.Get());
    const INT width = PixWidth(target), height = PixHeight(target);
    // Pixels are addressed as row * width from the first one, which holds only without padding
    // between rows. Both S_FALSE answers come before anything is drawn, so the caller can still
    // render the frame another way.
    if (PixBitCount(target) != 32 || PixStride(target) != 4 * width) return S_FALSE;
    const BYTE* maskAlphas = mask ? mask->StillMaskAlphas(width, height) : nullptr;
    if (!maskAlphas) return S_FALSE;
    // Move and Cut index these spans by frame row, so there must be one for each row of the frame.
    const std::vector<subpic::RowSpan>& spans = mask->StillMaskSpans();
    if (!Move(target, source, index, count, settings, spans)) return E_FAIL;
    Layout layout{};
    layout.width = width, layout.height = height;
    // A 100 x 60 frame with a margin of 5 gets a 110 x 70 plane with left and row at -5. The
    // difference is always twice the margin, so left + margin is 0 and the moved picture lies
    // exactly on the frame.
    layout.margin = settings.border.enable ? settings.DrawnBorderSize() : 0;
    layout.planeWidth = width + 2 * layout.margin;
    layout.planeHeight = height + 2 * layout.margin;
    // Centred, as the bordered picture is drawn; its shadow moved in the shadow's direction (rows
    // count the other way).
    layout.left = (width - layout.planeWidth) / 2;
    layout.row = (height - layout.planeHeight) / 2;
    const subpic::Direction direction = subpic::ShadowDirection(settings.shadow.direction);
    layout.shadowLeft = layout.left + direction.x * settings.shadow.distance;
    // With row at -5, a direction.y of 1 and a distance of 10 give -15: the shadow moves up.
    layout.shadowRow = layout.row - direction.y * settings.shadow.distance;
    Cut(layout, maskAlphas, spans);
    Outline(layout, settings);
    // Shadow needs the planes and spans from Cut and Outline. When it returns false, the picture
    // is still drawn, just without a shadow, and Draw answers S_OK.
    const bool shadow = settings.shadow.enable && Shadow(layout, settings);
    Compose(target, layout, settings, shadow);
    return S_OK;
}

void InFrameDrawing::Release() {
    // Drawing can go on after this: Move makes a new m_moved, and the later steps size their
    // buffers again before use.
    m_moved.reset();
    for (std::vector<BYTE>* plane : {&m_masked, &m_outline, &m_silhouette, &m_shadow}) {
        plane->clear();
        plane->shrink_to_fit();
    }
    m_pictureSpans = {};
    m_shadowSpans = {};
    m_rows = {};
}

bool InFrameDrawing::Move(PixImage* target, PixImage* source, INT index, INT count,
                          const SubPicSettings& settings,
                          const std::vector<subpic::RowSpan>& spans) {
    const INT width = PixWidth(target), height = PixHeight(target);
    if (!m_moved) m_moved.reset(PixCreate());
    if (!m_moved || !subpic::SizedLike(m_moved.get(), width, height)) return false;
    // The motion draws over a clear picture; only what the mask lets through is read afterwards,
    // so only that needs clearing.
    BYTE* pixels = PixBits(m_moved.get());
    // The offset counts pixels, then bytes: at width 100, row 2 and span {10, 30}, clearing starts
    // at byte (200 + 10) * 4 = 840 and covers 80 bytes. Pixels outside the spans may still be an
    // earlier frame's.
    for (INT row = 0; row < height; ++row)
        std::memset(pixels + (std::size_t(row) * width + spans[row].first) * 4, 0,
                    std::size_t(spans[row].last - spans[row].first) * 4);
    return SUCCEEDED(settings.motion->DoMotion(m_moved.get(), source, index, count));
}

void InFrameDrawing::Cut(const Layout& layout, const BYTE* mask,
                         const std::vector<subpic::RowSpan>& spans) {
    const INT width = layout.planeWidth, margin = layout.margin;
    m_masked.resize(std::size_t(width) * layout.planeHeight);
    const auto* moved = reinterpret_cast<const std::uint32_t*>(PixBits(m_moved.get()));
    for (INT row = 0; row < layout.planeHeight; ++row) {
        BYTE* alphas = m_masked.data() + std::size_t(row) * width;
        // Turns a plane row into a frame row. With a margin of 5 and a height of 60, plane rows 0
        // .. 4 and 65 .. 69 have no picture and are cleared whole, because resize leaves old bytes
        // in place.
        const INT inside = row - margin;
        if (inside < 0 || inside >= layout.height) {
            ClearAround(alphas, width, 0, 0);
            continue;
        }
        const subpic::RowSpan span = spans[inside];
        ClearAround(alphas, width, span.first + margin, span.last + margin);
        // Picture and mask are read at frame positions, while the output starts margin bytes into
        // the plane row. The same column numbers therefore serve all three, and frame column x
        // lands in plane column x + margin.
        const std::size_t start = std::size_t(inside) * layout.width;
        CutRow(moved + start, mask + start, alphas + margin, span.first, span.last);
    }
}

void InFrameDrawing::Outline(const Layout& layout, const SubPicSettings& settings) {
    const std::vector<BYTE>& covered = settings.border.enable ? m_outline : m_masked;
    if (settings.border.enable) {
        // A copy, because the growth and the opacity table change the plane in place, while Shadow
        // and Compose still need the picture's own alpha in m_masked. The opacity comes after the
        // growth, so it scales the finished outline.
        m_outline = m_masked;
        PixGrowPlane(m_outline.data(), layout.planeWidth, layout.planeHeight, layout.margin);
        const subpic::RoundedAlphas opacity = subpic::ScaledAlphas(settings.border.alpha);
        if (!opacity.kept)
            for (BYTE& alpha : m_outline) alpha = static_cast<BYTE>(opacity.table[alpha]);
    }
    m_pictureSpans.resize(layout.planeHeight);
    // Measured on the outline after its opacity, or on the cut picture without a border. Shadow
    // and Compose look for the picture only inside these columns.
    for (INT row = 0; row < layout.planeHeight; ++row)
        m_pictureSpans[row] =
            NonZeroSpan(covered.data() + std::size_t(row) * layout.planeWidth, layout.planeWidth);
}

bool InFrameDrawing::Shadow(const Layout& layout, const SubPicSettings& settings) {
    const INT width = layout.planeWidth, height = layout.planeHeight;
    const bool border = settings.border.enable;
    const subpic::SilhouetteAlphas scale = subpic::SilhouetteScale(settings.shadow.alpha);
    m_silhouette.resize(std::size_t(width) * height);
    for (INT row = 0; row < height; ++row) {
        const std::size_t start = std::size_t(row) * width;
        const BYTE* picture = m_masked.data() + start;
        const BYTE* outline = border ? m_outline.data() + start : nullptr;
        BYTE* out = m_silhouette.data() + start;
        const INT first = m_pictureSpans[row].first, last = m_pictureSpans[row].last;
        ClearAround(out, width, first, last);
        // An exact scale can be had by multiplying, which the row function does sixteen pixels at
        // a time; otherwise each alpha is looked up. Both ways scale the alpha of picture and
        // outline together.
        if (scale.exact) {
            SilhouetteRow(picture, outline, out, first, last, scale.multiplier);
            continue;
        }
        for (INT x = first; x < last; ++x)
            out[x] = static_cast<BYTE>(
                scale.table[outline ? BorderedAlpha(picture[x], outline[x]) : picture[x]]);
    }
    m_shadow.resize(m_silhouette.size());
    if (!PixBlurPlane(m_shadow.data(), m_silhouette.data(), width, height, settings.shadow.blur))
        return false;
    // The blur can spread alpha beyond the picture's columns, so the shadow gets spans of its own,
    // taken from the blurred plane.
    m_shadowSpans.resize(height);
    for (INT row = 0; row < height; ++row)
        m_shadowSpans[row] = NonZeroSpan(m_shadow.data() + std::size_t(row) * width, width);
    return true;
}

void InFrameDrawing::Compose(PixImage* target, const Layout& layout, const SubPicSettings& settings,
                             bool shadow) {
    auto* frame = reinterpret_cast<std::uint32_t*>(PixBits(target));
    const auto* moved = reinterpret_cast<const std::uint32_t*>(PixBits(m_moved.get()));
    // One buffer for three rows of a frame's width: shadow, outline and picture. A run is never
    // longer than a row, so DrawEdges needs no size check.
    m_rows.resize(3 * std::size_t(layout.width));
    for (INT row = 0; row < layout.height; ++row) {
        const INT pictureRow = row - layout.row, shadowRow = row - layout.shadowRow;
        const bool hasPicture = pictureRow >= 0 && pictureRow < layout.planeHeight;
        const bool hasShadow = shadow && shadowRow >= 0 && shadowRow < layout.planeHeight;
        const subpic::RowSpan picture =
            hasPicture ? OnFrame(m_pictureSpans[pictureRow], layout.left, layout.width)
                       : subpic::RowSpan{0, 0};
        const subpic::RowSpan shade =
            hasShadow ? OnFrame(m_shadowSpans[shadowRow], layout.shadowLeft, layout.width)
                      : subpic::RowSpan{0, 0};
        if (picture.first == picture.last && shade.first == shade.last) continue;
        // An empty span is {0, 0}, so a plain minimum would pull the start to column 0: with no
        // picture and a shade of {40, 60}, drawing starts at 40. The maximum for last needs no
        // such care.
        const INT first = picture.first == picture.last ? shade.first
                          : shade.first == shade.last   ? picture.first
                                                        : std::min(picture.first, shade.first);
        const INT last = std::max(picture.last, shade.last);
        std::uint32_t* frameRow = frame + std::size_t(row) * layout.width;
        const BYTE* alphas =
            hasPicture ? m_masked.data() + std::size_t(pictureRow) * layout.planeWidth : nullptr;
        // Eight columns whose cut picture is opaque: the frame takes the moved picture there.
        auto opaque = [&](INT x) {
            // Near the plane's ends, or on a row without picture, eight stays 0 and the answer is
            // false, so nothing outside the plane is read.
            const INT column = x - layout.left;
            std::uint64_t eight = 0;
            if (alphas && column >= 0 && column + 8 <= layout.planeWidth)
                std::memcpy(&eight, alphas + column, 8);
            return eight == kEightOpaque;
        };
        // Splits the columns into copied and blended runs. With left at 0, columns 3 .. 39 to draw
        // and 10 .. 30 opaque, 3 .. 10 are blended, 11 .. 26 copied and 27 .. 39 blended.
        INT x = first;
        while (x < last) {
            INT end = x;
            while (end + 8 <= last && opaque(end)) end += 8;
            if (end > x) {
                // Opaque columns lie inside the margin, which Cut cleared, so this position is
                // always within the moved picture. Shadow, outline and frame below it would be
                // hidden, so copying equals blending.
                const std::uint32_t* from = moved +
                                            std::size_t(pictureRow - layout.margin) * layout.width +
                                            (x - layout.left - layout.margin);
                std::memcpy(frameRow + x, from, std::size_t(end - x) * 4);
                x = end;
                continue;
            }
            // The first step needs no test, as the loop above has just stopped at x; it also
            // ensures that each pass moves forward.
            end = std::min(x + 8, last);
            while (end < last && !(end + 8 <= last && opaque(end))) end = std::min(end + 8, last);
            DrawEdges(frameRow, row, x, end, layout, settings, shadow);
            x = end;
        }
    }
}

void InFrameDrawing::DrawEdges(std::uint32_t* frameRow, INT row, INT x0, INT x1,
                               const Layout& layout, const SubPicSettings& settings, bool shadow) {
    const INT count = x1 - x0;
    std::uint32_t* shadowPixels = m_rows.data();
    std::uint32_t* outlinePixels = shadowPixels + layout.width;
    std::uint32_t* picturePixels = outlinePixels + layout.width;
    const INT shadowRow = row - layout.shadowRow, pictureRow = row - layout.row;
    const INT width = layout.planeWidth, height = layout.planeHeight;
    if (shadow && shadowRow >= 0 && shadowRow < height) {
        const std::uint32_t colour = subpic::PixelColour(settings.shadow.colour);
        const BYTE* alphas = m_shadow.data() + std::size_t(shadowRow) * width;
        for (INT k = 0; k < count; ++k) {
            // A run spans both picture and shadow, so a column may lie outside the shadow's plane;
            // it then gets a fully transparent pixel.
            const INT column = x0 + k - layout.shadowLeft;
            shadowPixels[k] =
                column >= 0 && column < width ? colour | std::uint32_t{alphas[column]} << 24 : 0;
        }
        // The shadow has to reach the frame before the picture, which is blended over it below.
        PixBlendRow(reinterpret_cast<BYTE*>(frameRow + x0),
                    reinterpret_cast<const BYTE*>(shadowPixels), count);
    }
    // A row that only the shadow reaches is finished here.
    if (pictureRow < 0 || pictureRow >= height) return;
    const auto* moved = reinterpret_cast<const std::uint32_t*>(PixBits(m_moved.get()));
    const BYTE* alphas = m_masked.data() + std::size_t(pictureRow) * width;
    const BYTE* outline =
        settings.border.enable ? m_outline.data() + std::size_t(pictureRow) * width : nullptr;
    const std::uint32_t colour = subpic::PixelColour(settings.border.colourBegin);
    for (INT k = 0; k < count; ++k) {
        const INT column = x0 + k - layout.left;
        const bool inside = column >= 0 && column < width;
        const std::uint32_t alpha = inside ? alphas[column] : 0;
        // A pixel the cut leaves is inside the moved picture.
        picturePixels[k] = alpha ? (moved[std::size_t(pictureRow - layout.margin) * layout.width +
                                          column - layout.margin] &
                                    0x00FFFFFF) |
                                       alpha << 24
                                 : 0;
        if (outline) outlinePixels[k] = inside ? colour | std::uint32_t{outline[column]} << 24 : 0;
    }
    if (outline) {
        // The picture is laid over its outline first and the result then goes over the frame in
        // one blend, the same order BorderedAlpha uses for the shadow's shape. The outline row is
        // overwritten by this, and is filled anew for the next run.
        PixBlendRow(reinterpret_cast<BYTE*>(outlinePixels),
                    reinterpret_cast<const BYTE*>(picturePixels), count);
        picturePixels = outlinePixels;
    }
    PixBlendRow(reinterpret_cast<BYTE*>(frameRow + x0),
                reinterpret_cast<const BYTE*>(picturePixels), count);
}
