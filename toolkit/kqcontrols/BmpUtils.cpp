/*
 * Cuts window regions out of bitmaps, draws skin pictures stretched whole or in cells, and copies,
 * greys, converts and loads bitmaps. Skin drawing runs from DrawSkinBitmap to DrawWhole or,
 * through the cells of SkinCells, to DrawCells, and the mode picks a plain, keyed or alpha copy.
 * KeyedStretchBlt first tries a direct pass over the pixels and otherwise builds the same picture
 * with mask bitmaps, so a change to one path has to be matched in the other. The pointers and the
 * region these functions return belong to the caller.
 */
#include "kqcontrols/BmpUtils.h"

#include "win/vectorwidth.h"

#include "kqcontrols/ColorBlend.h"
#include "kqcontrols/GPGraphics.h"

#include "vcl/Regions.h"
#include "vcl/SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A memory context with a bitmap selected for a scope.
class SelectedBitmap {
public:
    // GDI lets a bitmap be selected into one memory context at a time, so selecting one that is in
    // use elsewhere fails; Selected() then returns false.
    explicit SelectedBitmap(HBITMAP bitmap)
        : m_dc(CreateCompatibleDC(nullptr)), m_previous(SelectObject(m_dc, bitmap)) {}
    ~SelectedBitmap() {
        // The old bitmap goes back first, which releases ours: a bitmap still selected into a
        // context cannot be deleted.
        if (m_previous != nullptr) SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
    }
    // A copy would delete the same context twice.
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;
    HDC Dc() const { return m_dc; }
    bool Selected() const { return m_previous != nullptr; }

private:
    // Must stay declared before m_previous: members are initialised in this order, and selecting
    // the bitmap needs the context.
    HDC m_dc;
    HGDIOBJ m_previous;
};

// A bitmap deleted at the end of a scope.
struct OwnedBitmap {
    HBITMAP handle;
    explicit OwnedBitmap(HBITMAP bitmap) : handle(bitmap) {}
    ~OwnedBitmap() {
        if (handle != nullptr) DeleteObject(handle);
    }
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
};

// The part of the rectangle inside the bitmap.
TRect ClippedTo(const TRect& rect, int width, int height) {
    // A rectangle wholly outside collapses to an empty one: columns 12 to 20 of a bitmap 10 wide
    // become 10 to 10, and loops over it do nothing.
    return TRect{std::clamp(rect.left, 0, width), std::clamp(rect.top, 0, height),
                 std::clamp(rect.right, 0, width), std::clamp(rect.bottom, 0, height)};
}

// Every format other than pf32bit counts as 3 bytes, so callers check for 24 or 32 bits
// beforehand.
int BytesPerPixel(TPixelFormat format) {
    return format == pf32bit ? 4 : 3;
}

// Whether the pixel is transparent: alpha 0 in alpha mode, else its colour equal to the key.
bool Transparent(const BYTE* pixel, bool alphaMode, COLORREF key) {
    if (alphaMode) return pixel[3] == 0;
    // Pixels are stored blue, green, red, while a COLORREF has red in its low byte; RGB() puts
    // them in the key's order.
    return RGB(pixel[2], pixel[1], pixel[0]) == key;
}

}  // namespace

// Scans each row for runs of opaque pixels and makes each run a rectangle one pixel high, measured
// from the corner of `rect`. In a row 5 wide with pixels 1, 2 and 4 opaque, the runs are 1 to 3
// and 4 to 5. Returns null for a missing or empty bitmap and for formats other than 24 and 32
// bits.
HRGN CreateRegionFromBitmap(TBitmap* bitmap, const TRect& rect, TColor key) {
    if (bitmap == nullptr) return nullptr;
    const TPixelFormat format = bitmap->PixelFormat();
    // Alpha decides when a 32-bit bitmap comes without a key; given a key, its alpha is ignored
    // and colours are compared.
    const bool alphaMode = format == pf32bit && key == clNone;
    if ((format != pf24bit && format != pf32bit) || bitmap->Width() == 0 || bitmap->Height() == 0)
        return nullptr;
    // Drops the top byte of the TColor, which RGB() leaves 0; with it the comparison could fail
    // for equal colours.
    const auto keyColour = COLORREF(key) & 0xFFFFFF;
    const int bytes = BytesPerPixel(format);
    // Pixels outside the bitmap are read as opaque: only pixels that exist are cut out.
    const TRect inside = ClippedTo(rect, bitmap->Width(), bitmap->Height());
    std::vector<RECT> opaque;
    const int width = rect.right - rect.left;
    for (int y = 0; y < rect.bottom - rect.top; ++y) {
        const int row = rect.top + y;
        const bool rowInside = row >= inside.top && row < inside.bottom;
        // ScanLine is asked just for rows the bitmap has; on other rows the pointer stays null and
        // is not read, and the whole row becomes one opaque run.
        const BYTE* pixels = rowInside ? static_cast<const BYTE*>(bitmap->ScanLine(row)) : nullptr;
        int runStart = -1;
        // Goes one step past the last column, where `clear` is forced to true, so that a run
        // reaching the right edge is closed too.
        for (int x = 0; x <= width; ++x) {
            const int column = rect.left + x;
            bool clear = x == width;
            if (!clear && rowInside && column >= inside.left && column < inside.right)
                clear = Transparent(pixels + std::size_t(column) * bytes, alphaMode, keyColour);
            if (!clear && runStart < 0) runStart = x;
            if (clear && runStart >= 0) {
                opaque.push_back(RECT{runStart, y, x, y + 1});
                runStart = -1;
            }
        }
    }
    // Elements of 8 bytes give the header and rectangles their alignment, and the extra one makes
    // up for the rounding down: 3 rectangles need 32 + 48 = 80 bytes and get 11 elements, 88
    // bytes.
    std::vector<std::uint64_t> block((sizeof(RGNDATAHEADER) + opaque.size() * sizeof(RECT)) / 8 +
                                     1);
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(opaque.size()),
                              DWORD(opaque.size() * sizeof(RECT)),
                              RECT{0, 0, width, rect.bottom - rect.top}};
    if (!opaque.empty()) std::memcpy(data->Buffer, opaque.data(), opaque.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, DWORD(sizeof(RGNDATAHEADER) + opaque.size() * sizeof(RECT)),
                           data);
}

// Returns the region as a block from malloc, so the caller releases it with free and not delete.
// The region itself is just an intermediate step and is deleted whether or not the block could be
// filled.
RGNDATA* CreateRegionDataFromBitmap(TBitmap* bitmap, const TRect& rect, TColor key) {
    const HRGN region = CreateRegionFromBitmap(bitmap, rect, key);
    if (region == nullptr) return nullptr;
    RGNDATA* data = nullptr;
    // Without a buffer, GetRegionData returns the size it needs.
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size > 0) {
        data = static_cast<RGNDATA*>(std::malloc(size));
        if (data != nullptr && GetRegionData(region, size, data) == 0) {
            std::free(data);
            data = nullptr;
        }
    }
    DeleteObject(region);
    return data;
}

// Computes the size from the header and the rectangle count instead of a stored length: 3
// rectangles give 32 + 3 * 16 = 80 bytes. Null or another type of data gives 0.
DWORD RegionDataSize(const RGNDATA* data) {
    if (data == nullptr || data->rdh.iType != RDH_RECTANGLES) return 0;
    return data->rdh.dwSize + data->rdh.nCount * DWORD(sizeof(RECT));
}

// Moves the rectangles in place from source to destination size, by the same margins and axes as a
// skin picture. They must be measured from the corner of `source`, as CreateRegionFromBitmap makes
// them. Null data counts as success.
bool StretchRegionData(RGNDATA* data, const TRect& source, const TSkinMargins& sourceMargins,
                       const TSkinMargins& destMargins, int width, int height) {
    TSkinAxis across = SkinAxis(source.right - source.left, sourceMargins.Left, sourceMargins.Right,
                                width, destMargins.Left, destMargins.Right);
    TSkinAxis down = SkinAxis(source.bottom - source.top, sourceMargins.Top, sourceMargins.Bottom,
                              height, destMargins.Top, destMargins.Bottom);
    // Both axes are fitted to the destination size before any coordinate is mapped, since
    // MapSkinCoordinate works from the axis it is given.
    ShrinkSkinAxis(across, width);
    ShrinkSkinAxis(down, height);
    if (data == nullptr) return true;
    auto* rects = reinterpret_cast<RECT*>(data->Buffer);
    for (DWORD index = 0; index < data->rdh.nCount; ++index) {
        RECT& rect = rects[index];
        // Both edges of a rectangle go through the same mapping, so rectangles that touched before
        // still share the same mapped edge.
        rect = RECT{MapSkinCoordinate(across, rect.left), MapSkinCoordinate(down, rect.top),
                    MapSkinCoordinate(across, rect.right), MapSkinCoordinate(down, rect.bottom)};
    }
    return true;
}

namespace {

// Draws the source rectangle as one piece, without margins. An unknown mode draws nothing and
// returns false.
bool DrawWhole(HDC dest, const TRect& rect, HDC source, const TRect& sourceRect, BYTE mode,
               TColor key) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int sourceWidth = sourceRect.right - sourceRect.left;
    const int sourceHeight = sourceRect.bottom - sourceRect.top;
    switch (mode) {
        case kSkinOpaque:
            return StretchBlt(dest, rect.left, rect.top, width, height, source, sourceRect.left,
                              sourceRect.top, sourceWidth, sourceHeight, SRCCOPY) != FALSE;
        case kSkinKeyed:
            return KeyedStretchBlt(dest, rect.left, rect.top, width, height, source,
                                   sourceRect.left, sourceRect.top, sourceWidth, sourceHeight, key);
        case kSkinAlpha:
            // Blended straight onto the destination: the background under transparent pixels
            // stays as it was.
            if (sourceWidth < 0 || sourceHeight < 0) return false;
            return AlphaBlendDIB(dest, rect.left, rect.top, width, height, source, sourceRect.left,
                                 sourceRect.top, sourceWidth, sourceHeight,
                                 BlendFunction(255, AC_SRC_ALPHA));
        default:
            return false;
    }
}

// Each cell blended by its per-pixel alpha (constant alpha 255).
void BlendCells(HDC dest, HDC source, const std::vector<TSkinCell>& cells) {
    for (const TSkinCell& cell : cells) {
        const auto& [x, y, w, h] = cell.dest;
        const auto& [sx, sy, sw, sh] = cell.source;
        AlphaBlendDIB(dest, x, y, w, h, source, sx, sy, sw, sh, BlendFunction(255, AC_SRC_ALPHA));
    }
}

// Expects the window origins of both contexts to be moved already, so that cell coordinates count
// from the corners of the two rectangles. Opaque and keyed cells go straight to the destination;
// other modes are blended.
bool DrawCells(HDC dest, HDC source, const std::vector<TSkinCell>& cells, BYTE mode, TColor key,
               int width, int height) {
    bool result = true;
    if (mode == kSkinOpaque || mode == kSkinKeyed) {
        for (const TSkinCell& cell : cells) {
            const auto& [x, y, w, h] = cell.dest;
            const auto& [sx, sy, sw, sh] = cell.source;
            result = mode == kSkinOpaque
                         ? StretchBlt(dest, x, y, w, h, source, sx, sy, sw, sh, SRCCOPY) != FALSE
                         : KeyedStretchBlt(dest, x, y, w, h, source, sx, sy, sw, sh, key);
        }
        return result;
    }
    // Composing on a copy of the destination and copying it back gives the destination's own
    // pixels when it is an unclipped 32-bit section: the cells then blend onto it directly.
    if (WhollyVisibleSection(dest)) {
        BlendCells(dest, source, cells);
        return true;
    }
    // The negative height makes the section top-down, 32 bits per pixel and uncompressed.
    BITMAPINFO info{};
    info.bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // Declared before the canvas, so it is destroyed after it: the context lets go of the bitmap
    // before the bitmap is deleted.
    OwnedBitmap composed(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0));
    if (composed.handle == nullptr) return false;
    SelectedBitmap canvas(composed.handle);
    // The background has to be on the canvas before the cells, since each blend mixes with what is
    // already there.
    BitBlt(canvas.Dc(), 0, 0, width, height, dest, 0, 0, SRCCOPY);
    BlendCells(canvas.Dc(), source, cells);
    // Any clip on the destination takes effect here, in the final copy.
    return BitBlt(dest, 0, 0, width, height, canvas.Dc(), 0, 0, SRCCOPY) != FALSE;
}

}  // namespace

// Draws a skin picture into `rect`, whole or cut into cells by the margins. The window origins it
// moves are put back before it returns or throws; the stretch mode it sets on the destination, and
// a clip it applies, stay in effect.
bool DrawSkinBitmap(HDC dest, const TRect& rect, HDC source, const TRect& sourceRect,
                    TSkinMargins sourceMargins, TSkinMargins destMargins, BYTE mode, TColor key,
                    BYTE sliceCode, const TRect* clip) {
    SetStretchBltMode(dest, COLORONCOLOR);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    // Without a slice code or source margins there is nothing to cut. This path uses neither the
    // destination margins nor `clip`.
    if (sliceCode == 0 && sourceMargins.Left == 0 && sourceMargins.Right == 0 &&
        sourceMargins.Top == 0 && sourceMargins.Bottom == 0) {
        return DrawWhole(dest, rect, source, sourceRect, mode, key);
    }
    // DrawCells blends for every mode that is not opaque or keyed, so other values must stop here,
    // before the clip and origins change.
    if (mode > kSkinAlpha) return false;
    const TSkinSlice slice =
        SkinSlice(width, height, sourceRect.right - sourceRect.left,
                  sourceRect.bottom - sourceRect.top, sourceMargins, destMargins, sliceCode);
    const std::vector<TSkinCell> cells = SkinCells(width, height, slice, sliceCode, mode);
    // The clip is in the caller's coordinates, so it has to be applied before the destination's
    // origin moves.
    if (clip != nullptr) IntersectClipRect(dest, clip->left, clip->top, clip->right, clip->bottom);
    POINT sourceOrigin{};
    POINT destOrigin{};
    // Afterwards logical (0, 0) falls on the corner of the rectangle: with an origin of 0 and a
    // left edge of 20, the new origin is -20, and x = 0 lands on 0 - (-20) = 20. The old origins
    // are kept for the way back.
    OffsetWindowOrgEx(source, -sourceRect.left, -sourceRect.top, &sourceOrigin);
    OffsetWindowOrgEx(dest, -rect.left, -rect.top, &destOrigin);
    bool result = false;
    try {
        result = DrawCells(dest, source, cells, mode, key, width, height);
    } catch (...) {
        // Drawing allocates memory and may throw; the contexts belong to the caller, so they get
        // their origins back before the exception travels on.
        SetWindowOrgEx(source, sourceOrigin.x, sourceOrigin.y, nullptr);
        SetWindowOrgEx(dest, destOrigin.x, destOrigin.y, nullptr);
        throw;
    }
    SetWindowOrgEx(source, sourceOrigin.x, sourceOrigin.y, nullptr);
    SetWindowOrgEx(dest, destOrigin.x, destOrigin.y, nullptr);
    return result;
}

// Selects the bitmap into a temporary context for one call. Returns false, with nothing drawn,
// when the bitmap cannot be selected.
bool DrawSkinBitmapHandle(HDC dest, const TRect& rect, HBITMAP bitmap, const TRect& sourceRect,
                          TSkinMargins sourceMargins, TSkinMargins destMargins, BYTE mode,
                          TColor key, BYTE sliceCode, const TRect* clip) {
    SelectedBitmap source(bitmap);
    if (!source.Selected()) return false;
    return DrawSkinBitmap(dest, rect, source.Dc(), sourceRect, sourceMargins, destMargins, mode,
                          key, sliceCode, clip);
}

namespace {

// A 24- or 32-bit section in a context, with the context's window origin.
struct DeepSection {
    TSectionView view;
    // Subtracted from a logical coordinate it gives the pixel coordinate; this is how the shift
    // made by DrawSkinBitmap reaches the code that works on pixels directly.
    POINT origin{};

    // False means that the context holds no such section, and the caller has to draw through GDI
    // instead.
    bool Read(HDC dc) {
        return ViewSection(dc, view) && (view.bitsPerPixel == 24 || view.bitsPerPixel == 32) &&
               GetWindowOrgEx(dc, &origin) != FALSE;
    }
};

// The destination's pixel rectangles that drawing into a logical rectangle may touch: its part on
// the bitmap inside each rectangle of the clip.
std::vector<TRect> VisiblePixels(HDC dc, const DeepSection& section, int x, int y, int width,
                                 int height) {
    // Computed in 64 bits, so that x + width cannot overflow, and limited to the bitmap, so that
    // later row and column accesses stay inside it.
    const std::int64_t left = std::max<std::int64_t>(std::int64_t(x) - section.origin.x, 0);
    const std::int64_t top = std::max<std::int64_t>(std::int64_t(y) - section.origin.y, 0);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t(x) + width - section.origin.x, section.view.width);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t(y) + height - section.origin.y, section.view.height);
    if (left >= right || top >= bottom) return {};
    const TRect area{int(left), int(top), int(right), int(bottom)};
    const HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn gives 1 when there is a clip, 0 when there is none and -1 on failure. No clip
    // leaves the whole area visible; a failure leaves no parts, so nothing is drawn.
    const int clipped = GetClipRgn(dc, clip);
    std::vector<TRect> parts;
    if (clipped == 0) parts.push_back(area);
    for (const RECT& rect : clipped == 1 ? RegionRects(clip) : std::vector<RECT>{}) {
        const TRect part{std::max(rect.left, area.left), std::max(rect.top, area.top),
                         std::min(rect.right, area.right), std::min(rect.bottom, area.bottom)};
        // Clip rectangles that miss the area come out empty or reversed and are dropped.
        if (part.left < part.right && part.top < part.bottom) parts.push_back(part);
    }
    DeleteObject(clip);
    return parts;
}

// The unstretched run of the one-pass keyed copy: one branch-free loop the compiler vectorises
// at the width of the function it is inlined into.
[[gnu::always_inline]] inline void KeyedRun(const std::uint32_t* __restrict source,
                                            std::uint32_t* __restrict out, int count,
                                            std::uint32_t keyPixel) {
    constexpr std::uint32_t kRgb = 0xFFFFFFu;
    for (int i = 0; i < count; ++i) {
        // The fourth byte is masked off because `keyPixel` has 0 there; otherwise a source pixel
        // with any alpha would not match the key.
        const std::uint32_t colour = source[i] & kRgb;
        out[i] = colour != keyPixel ? colour : out[i] & kRgb;
    }
}

void KeyedRun128(const std::uint32_t* source, std::uint32_t* out, int count,
                 std::uint32_t keyPixel) {
    KeyedRun(source, out, count, keyPixel);
}

// Holds AVX2 instructions, so it may run only where KeyedRow32 has found the processor to support
// them. The loop is the same as in KeyedRun128 and must give the same pixels.
WIN_AVX2 void KeyedRun256(const std::uint32_t* source, std::uint32_t* out, int count,
                          std::uint32_t keyPixel) {
    KeyedRun(source, out, count, keyPixel);
}

// One row of the one-pass keyed copy between 32-bit sections: the sampled colour, or the
// destination's own where the sample shows the key; the fourth byte becomes 0. An unstretched
// row (no column table) runs at the processor's widest vectors.
void KeyedRow32(const std::uint32_t* __restrict source, const std::vector<int>* columns,
                std::uint32_t* __restrict out, int count, std::uint32_t keyPixel) {
    constexpr std::uint32_t kRgb = 0xFFFFFFu;
    if (!columns) {
        // Static, so the processor is asked once and not for every row.
        static const bool wide = win::WidestVectorWidth() == win::VectorWidth::k256;
        wide ? KeyedRun256(source, out, count, keyPixel)
             : KeyedRun128(source, out, count, keyPixel);
        return;
    }
    for (int i = 0; i < count; ++i) {
        // The table holds a source column for each visible pixel, already offset to the source
        // rectangle, and must have `count` entries.
        const std::uint32_t colour = source[(*columns)[std::size_t(i)]] & kRgb;
        out[i] = colour != keyPixel ? colour : out[i] & kRgb;
    }
}

// The source pixels a shrinking keyed stretch reads for one destination index of an axis: the
// one its mask samples (COLORONCOLOR) and the run whose colours its colour copy ANDs (the
// BLACKONWHITE mode of a fresh context): every source index s with ((2s + 1) * d) div (2 * sw)
// equal to it; the run is the sample alone where the axis does not shrink.
struct TKeyedSpan {
    int pick;
    int first;
    int end;
};

// `first` and `end` solve the formula above for the source index. Shrinking 5 pixels to 2, index 0
// runs from ceil(-2 / 4) = 0 to ceil(8 / 4) = 2 and index 1 from 2 to ceil(18 / 4) = 5, so the
// runs meet without a gap or overlap.
TKeyedSpan KeyedSpan(int index, int destLength, int sourceLength) {
    const int pick = StretchPick(index, destLength, sourceLength);
    if (sourceLength <= destLength) return TKeyedSpan{pick, pick, pick + 1};
    using Wide = __int128;
    const auto ceilDiv = [](Wide numerator, Wide denominator) {
        // Division truncates toward zero, which for a negative numerator is already the ceiling;
        // the comparison adds 1 just for a positive remainder.
        const Wide quotient = numerator / denominator;
        return int(quotient * denominator < numerator ? quotient + 1 : quotient);
    };
    const Wide d = destLength;
    const Wide sw = sourceLength;
    return TKeyedSpan{pick, ceilDiv(2 * sw * index - d, 2 * d),
                      ceilDiv(2 * sw * (index + 1) - d, 2 * d)};
}

// A shrinking keyed stretch pixel by pixel, as the masked copy of KeyedStretchBlt draws it: the
// destination keeps its colour where the mask's sample shows the key and is cleared elsewhere,
// then takes the AND of its run's colours, each key colour counting as black.
void KeyedShrinkPixels(const TSectionView& from, std::int64_t left, std::int64_t top,
                       TSectionView& to, const TRect& visible, std::int64_t destLeft,
                       std::int64_t destTop, int width, int height, int sourceWidth,
                       int sourceHeight, std::uint32_t keyPixel) {
    constexpr std::uint32_t kRgb = 0xFFFFFFu;
    const int fromBytes = from.bitsPerPixel / 8;
    const int toBytes = to.bitsPerPixel / 8;
    const auto colourAt = [&](int row, int column) {
        // Rows and columns count from the corner of the source rectangle; `left` and `top` turn
        // them into positions in the bitmap.
        const BYTE* pixel = from.Row(top + row) + std::size_t(left + column) * fromBytes;
        return (pixel[0] | std::uint32_t(pixel[1]) << 8 | std::uint32_t(pixel[2]) << 16) & kRgb;
    };
    std::vector<TKeyedSpan> columns;
    // The spans are the same for every row, so they are worked out once, and just for the visible
    // columns.
    for (int column = visible.left; column < visible.right; ++column)
        columns.push_back(KeyedSpan(int(column - destLeft), width, sourceWidth));
    for (int row = visible.top; row < visible.bottom; ++row) {
        const TKeyedSpan rows = KeyedSpan(int(row - destTop), height, sourceHeight);
        BYTE* out = to.Row(row) + std::size_t(visible.left) * toBytes;
        for (const TKeyedSpan& span : columns) {
            // All ones is the neutral start for an AND; an empty run gives black instead.
            std::uint32_t colour = rows.first < rows.end && span.first < span.end ? ~0u : 0u;
            for (int y = rows.first; y < rows.end; ++y) {
                for (int x = span.first; x < span.end; ++x) {
                    const std::uint32_t value = colourAt(y, x);
                    // The AND works bit by bit: 0xFF8040 and 0x80FF40 give 0x808040. One key pixel
                    // in the run turns the whole result black.
                    colour &= value == keyPixel ? 0u : value;
                }
            }
            std::uint32_t kept = 0;
            // Three bytes are read into a zeroed value, so the destination's fourth byte does not
            // enter the result.
            if (colourAt(rows.pick, span.pick) == keyPixel) std::memcpy(&kept, out, 3);
            const std::uint32_t result = (kept | colour) & kRgb;
            std::memcpy(out, &result, 3);
            if (toBytes == 4) out[3] = 0;
            out += toBytes;
        }
    }
}

// KeyedStretchBlt in one pass over the pixels, for 24- and 32-bit sections in distinct bitmaps and
// a source rectangle inside its bitmap. Where no axis shrinks, the colour and the mask sample the
// same pixel: each pixel takes its sampled source colour, or keeps its own where that shows the
// key; a 32-bit pixel's fourth byte becomes 0 either way, as the mask's AND leaves it. False when
// this does not apply.
bool KeyedStretchPixels(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                        int sourceY, int sourceWidth, int sourceHeight, TColor key) {
    // A negative size asks for a mirrored picture, which is left to the mask path of
    // KeyedStretchBlt.
    if (width <= 0 || height <= 0) return false;  // mirrored
    DeepSection to;
    DeepSection from;
    // Equal bits mean source and destination are the same bitmap, where pixels already drawn could
    // be read again as source.
    if (!to.Read(dest) || !from.Read(source) || to.view.bits == from.view.bits) return false;
    const std::int64_t left = std::int64_t(sourceX) - from.origin.x;
    const std::int64_t top = std::int64_t(sourceY) - from.origin.y;
    // The source pixels are read without further checks, so the whole rectangle must lie in the
    // bitmap.
    if (left < 0 || top < 0 || left + sourceWidth > from.view.width ||
        top + sourceHeight > from.view.height) {
        return false;
    }
    // Turns the key from COLORREF order, red lowest, into the order of a pixel read as a number,
    // blue lowest: 0x0000FF, pure red, becomes 0xFF0000. The top byte is dropped.
    const std::uint32_t keyPixel = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
    const int fromBytes = from.view.bitsPerPixel / 8;
    const int toBytes = to.view.bitsPerPixel / 8;
    // The destination corner in pixels, which may be negative when the rectangle begins off the
    // bitmap. Subtracting it from a visible pixel's position gives the index within the stretch.
    const std::int64_t destLeft = std::int64_t(x) - to.origin.x;
    const std::int64_t destTop = std::int64_t(y) - to.origin.y;
    // An unstretched row between 32-bit sections reads consecutive pixels; otherwise the source
    // pixel of each visible column, reused between calls (this runs for every cell).
    const bool unstretched = width == sourceWidth;
    // One shrinking axis is enough to need the AND of several pixels; KeyedSpan then reduces the
    // other axis to a single sample.
    const bool shrinks = width < sourceWidth || height < sourceHeight;
    // One buffer per thread, so drawing in several threads at once does not share it.
    thread_local std::vector<int> columns;
    for (const TRect& visible : VisiblePixels(dest, to, x, y, width, height)) {
        if (shrinks) {
            KeyedShrinkPixels(from.view, left, top, to.view, visible, destLeft, destTop, width,
                              height, sourceWidth, sourceHeight, keyPixel);
            continue;
        }
        columns.clear();
        // The table is skipped just for unstretched 32-bit to 32-bit copies; with a 24-bit side
        // even an unstretched row goes through it.
        if (!unstretched || fromBytes != 4 || toBytes != 4) {
            for (int column = visible.left; column < visible.right; ++column)
                columns.push_back(
                    int(left + StretchPick(int(column - destLeft), width, sourceWidth)));
        }
        for (int row = visible.top; row < visible.bottom; ++row) {
            const BYTE* pixels =
                from.view.Row(top + StretchPick(int(row - destTop), height, sourceHeight));
            BYTE* out = to.view.Row(row) + std::size_t(visible.left) * toBytes;
            if (fromBytes == 4 && toBytes == 4) {
                // The source column of the first visible pixel: with the source at 10 and the
                // destination at -4, visible pixel 0 reads column 10 + 0 + 4 = 14. For stretched
                // rows it is 0, as the table includes `left`.
                const int first = unstretched ? int(left) + visible.left - int(destLeft) : 0;
                KeyedRow32(reinterpret_cast<const std::uint32_t*>(pixels) + first,
                           unstretched ? nullptr : &columns, reinterpret_cast<std::uint32_t*>(out),
                           visible.right - visible.left, keyPixel);
                continue;
            }
            for (const int column : columns) {
                const BYTE* pixel = pixels + std::size_t(column) * fromBytes;
                const std::uint32_t colour =
                    pixel[0] | std::uint32_t(pixel[1]) << 8 | std::uint32_t(pixel[2]) << 16;
                // Three bytes are copied, so a 24-bit destination does not have the next pixel
                // overwritten.
                if (colour != keyPixel) std::memcpy(out, &colour, 3);
                if (toBytes == 4) out[3] = 0;
                out += toBytes;
            }
        }
    }
    return true;
}

}  // namespace

// Copies a picture without the pixels in the key colour, stretched to the given size. An empty
// destination or a source size below 1 is refused; a negative destination size passes this check.
// The direct pass comes first, and the bitmaps below are built when it does not apply.
bool KeyedStretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                     int sourceY, int sourceWidth, int sourceHeight, TColor key) {
    if (width == 0 || height == 0 || sourceWidth < 1 || sourceHeight < 1) return false;
    if (KeyedStretchPixels(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                           sourceHeight, key)) {
        return true;
    }
    // All four bitmaps are declared before the contexts that select them, so the contexts are
    // destroyed first and the bitmaps can be deleted.
    OwnedBitmap colour(CreateCompatibleBitmap(nullptr, sourceWidth, sourceHeight));
    OwnedBitmap mask(CreateBitmap(sourceWidth, sourceHeight, 1, 1, nullptr));
    OwnedBitmap stretchedMask(CreateBitmap(std::abs(width), std::abs(height), 1, 1, nullptr));
    OwnedBitmap stretchedColour(CreateCompatibleBitmap(nullptr, std::abs(width), std::abs(height)));
    if (!colour.handle || !mask.handle || !stretchedMask.handle || !stretchedColour.handle)
        return false;
    SelectedBitmap colourDc(colour.handle);
    SelectedBitmap maskDc(mask.handle);
    SelectedBitmap stretchedMaskDc(stretchedMask.handle);
    SelectedBitmap stretchedColourDc(stretchedColour.handle);
    BitBlt(colourDc.Dc(), 0, 0, sourceWidth, sourceHeight, source, sourceX, sourceY, SRCCOPY);
    // The mask: 1 where the colour copy shows the key.
    SetBkColor(colourDc.Dc(), COLORREF(key) & 0xFFFFFF);
    // A copy from colour to monochrome gives 1 for pixels in the source context's background
    // colour and 0 for all others, which is why the key was set as background.
    BitBlt(maskDc.Dc(), 0, 0, sourceWidth, sourceHeight, colourDc.Dc(), 0, 0, SRCCOPY);
    // Key pixels black in the colour copy: the mask's 1 becomes black, its 0 white, ANDed.
    SetTextColor(colourDc.Dc(), RGB(255, 255, 255));
    SetBkColor(colourDc.Dc(), RGB(0, 0, 0));
    BitBlt(colourDc.Dc(), 0, 0, sourceWidth, sourceHeight, maskDc.Dc(), 0, 0, SRCAND);
    // The mask takes single samples, so each of its pixels is plainly key or not. KeyedSpan
    // follows this with `pick`.
    SetStretchBltMode(stretchedMaskDc.Dc(), COLORONCOLOR);
    StretchBlt(stretchedMaskDc.Dc(), 0, 0, std::abs(width), std::abs(height), maskDc.Dc(), 0, 0,
               sourceWidth, sourceHeight, SRCCOPY);
    // This context keeps its default stretch mode, which ANDs the pixels a shrink merges.
    // KeyedShrinkPixels reproduces exactly that, so setting a mode here would make the two paths
    // differ.
    StretchBlt(stretchedColourDc.Dc(), 0, 0, std::abs(width), std::abs(height), colourDc.Dc(), 0, 0,
               sourceWidth, sourceHeight, SRCCOPY);
    // The destination keeps its pixels under the key (white in the mask) and is cleared elsewhere,
    // then the picture is ORed over it.
    const COLORREF text = SetTextColor(dest, RGB(0, 0, 0));
    const COLORREF background = SetBkColor(dest, RGB(255, 255, 255));
    BitBlt(dest, x, y, width, height, stretchedMaskDc.Dc(), 0, 0, SRCAND);
    // The context belongs to the caller, so its colours are put back once the mask is drawn; the
    // OR below does not use them.
    SetTextColor(dest, text);
    SetBkColor(dest, background);
    // The OR adds cleanly because one side is black at each unshrunk pixel: the picture under the
    // key, the destination elsewhere.
    return BitBlt(dest, x, y, width, height, stretchedColourDc.Dc(), 0, 0, SRCPAINT) != FALSE;
}

void StretchDrawToDC(TGraphic* graphic, HDC dc, const TRect& rect) {
    TCanvas canvas(dc);
    canvas.StretchDraw(rect, graphic);
}

void SetBitmapAlpha(TBitmap* bitmap, BYTE alpha) {
    if (bitmap == nullptr || bitmap->PixelFormat() != pf32bit) return;
    SetBitmapAlphaRect(bitmap, TRect{0, 0, bitmap->Width(), bitmap->Height()}, alpha);
}

// Writes just the fourth byte of each pixel inside the bitmap; the colours are not scaled to the
// new alpha. Other formats are left alone.
void SetBitmapAlphaRect(TBitmap* bitmap, const TRect& rect, BYTE alpha) {
    if (bitmap == nullptr || bitmap->PixelFormat() != pf32bit) return;
    const TRect inside = ClippedTo(rect, bitmap->Width(), bitmap->Height());
    for (int y = inside.top; y < inside.bottom; ++y) {
        auto* row = static_cast<BYTE*>(bitmap->ScanLine(y));
        for (int x = inside.left; x < inside.right; ++x) row[std::size_t(x) * 4 + 3] = alpha;
    }
}

// Copies when both bitmaps agree in size and format and have 24 or 32 bits; otherwise it returns
// without a sign and the destination is unchanged.
void CopyBitmapPixels(TBitmap* dest, TBitmap* source) {
    if (dest == nullptr || source == nullptr || dest->Width() != source->Width() ||
        dest->Height() != source->Height() || dest->PixelFormat() != source->PixelFormat()) {
        return;
    }
    const TPixelFormat format = source->PixelFormat();
    if (format != pf24bit && format != pf32bit) return;
    // Rows of 24 bits are padded to 4 bytes: width 5 needs 120 bits, and (120 + 31) & ~31 = 128
    // bits are 16 bytes.
    const std::size_t rowBytes = format == pf32bit
                                     ? std::size_t(source->Width()) * 4
                                     : std::size_t(((source->Width() * 24 + 31) & ~31) / 8);
    for (int y = 0; y < source->Height(); ++y)
        std::memcpy(dest->ScanLine(y), source->ScanLine(y), rowBytes);
}

// Gives the destination the source's format and the size of the clipped rectangle, then copies the
// pixels. A rectangle outside the source leaves an empty destination and counts as success. The
// two bitmaps must differ, because the destination is resized before the source is read.
bool CopyBitmapRect(TBitmap* source, const TRect& rect, TBitmap* dest) {
    if (source == nullptr || dest == nullptr) return false;
    const TPixelFormat format = source->PixelFormat();
    if (format == pfDevice || format == pfCustom) return false;
    const TRect inside = ClippedTo(rect, source->Width(), source->Height());
    const int width = std::max(inside.right - inside.left, 0);
    const int height = std::max(inside.bottom - inside.top, 0);
    dest->SetPixelFormat(format);
    dest->SetSize(width, height);
    if (width == 0 || height == 0) return true;
    // Exactly the rectangle: bit by bit below 8 bits, byte by byte above.
    const int depth = format == pf1bit ? 1 : format == pf8bit ? 8 : format == pf24bit ? 24 : 32;
    for (int y = 0; y < height; ++y) {
        const auto* from = static_cast<const BYTE*>(source->ScanLine(inside.top + y));
        auto* to = static_cast<BYTE*>(dest->ScanLine(y));
        if (depth >= 8) {
            std::memcpy(to, from + std::size_t(inside.left) * (depth / 8),
                        std::size_t(width) * (depth / 8));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const int bit = inside.left + x;
            // The leftmost pixel is the highest bit of its byte: column 10 is in byte 1, at bit 7
            // - 2 = 5.
            const bool set = (from[bit / 8] >> (7 - bit % 8)) & 1;
            // Sets or clears the one bit and keeps its neighbours, so the row needs no clearing
            // beforehand.
            to[x / 8] = BYTE(set ? to[x / 8] | (0x80 >> (x % 8)) : to[x / 8] & ~(0x80 >> (x % 8)));
        }
    }
    return true;
}

// Copies a 32-bit bitmap into a new GDI+ bitmap with its fourth byte as alpha. On false `bitmap`
// is untouched; on success it is overwritten without deleting what it pointed to, and the caller
// owns the new object.
bool HBitmapToGPBitmap(HBITMAP handle, TGPBitmap*& bitmap) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    const HDC dc = CreateCompatibleDC(nullptr);
    // With no buffer and a bit count of 0, GetDIBits just fills in the header.
    const bool queried = GetDIBits(dc, handle, 0, 0, nullptr, &info, DIB_RGB_COLORS) != 0;
    if (!queried || info.bmiHeader.biBitCount != 32) {
        DeleteDC(dc);
        return false;
    }
    const int width = info.bmiHeader.biWidth;
    const int storedHeight = info.bmiHeader.biHeight;
    // The height is negative for a top-down bitmap; the absolute value covers both kinds.
    const int height = std::abs(storedHeight);
    std::vector<BYTE> rows(std::size_t(width) * 4 * std::size_t(height));
    info.bmiHeader.biHeight = height;  // rows bottom-up, as the system gives them
    GetDIBits(dc, handle, 0, UINT(height), rows.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    bitmap = new TGPBitmap(width, height, PixelFormat32bppARGB);
    BitmapData data{};
    const GpRect all{0, 0, width, height};
    bitmap->CheckStatus(GdipBitmapLockBits(bitmap->NativeBitmap(), &all, ImageLockModeWrite,
                                           PixelFormat32bppARGB, &data));
    for (int i = 0; i < height; ++i) {
        // With 3 rows, destination rows 0, 1, 2 take buffer rows 2, 1, 0.
        const int from = height - i - 1;  // the buffer holds the rows bottom-up
        std::memcpy(ScanLine(data, i), rows.data() + std::size_t(from) * width * 4,
                    std::size_t(width) * 4);
    }
    GdipBitmapUnlockBits(bitmap->NativeBitmap(), &data);
    return true;
}

// Builds a monochrome mask that is white where alpha is exactly 0 and black elsewhere, so a pixel
// of alpha 1 already counts as visible. Returns null for other formats than 32 bits.
TBitmap* AlphaMaskBitmap(TBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->PixelFormat() != pf32bit) return nullptr;
    auto mask = std::make_unique<TBitmap>();
    mask->SetPixelFormat(pf1bit);
    mask->SetSize(bitmap->Width(), bitmap->Height());
    for (int y = 0; y < bitmap->Height(); ++y) {
        const auto* row = static_cast<const BYTE*>(bitmap->ScanLine(y));
        for (int x = 0; x < bitmap->Width(); ++x)
            mask->Canvas()->SetPixel(x, y, row[std::size_t(x) * 4 + 3] == 0 ? clWhite : clBlack);
    }
    return mask.release();
}

// Draws the bitmap onto a black 32-bit copy and takes the mask from that copy's alpha, so any
// source format can be used; the icon's colours come from the original bitmap.
TIcon* BitmapToIcon(TBitmap* bitmap) {
    if (bitmap == nullptr) return nullptr;
    TBitmap copy;
    copy.SetPixelFormat(pf32bit);
    copy.SetSize(bitmap->Width(), bitmap->Height());
    copy.Canvas()->Brush().SetColor(clBlack);
    copy.Canvas()->FillRect(TRect{0, 0, copy.Width(), copy.Height()});
    copy.Canvas()->Draw(0, 0, bitmap);
    std::unique_ptr<TBitmap> mask(AlphaMaskBitmap(&copy));
    if (!mask) return nullptr;
    // TRUE asks for an icon rather than a cursor. CreateIconIndirect copies both bitmaps, so the
    // mask may be deleted when this function ends.
    ICONINFO info{TRUE, 0, 0, mask->Handle(), bitmap->Handle()};
    const HICON handle = CreateIconIndirect(&info);
    if (handle == nullptr) return nullptr;
    auto* icon = new TIcon;
    icon->SetHandle(handle);
    return icon;
}

// Unlike BitmapToIcon this uses the mask the bitmap itself provides and does not look at alpha.
TIcon* BitmapToMaskedIcon(TBitmap* bitmap) {
    if (bitmap == nullptr) return nullptr;
    ICONINFO info{TRUE, 0, 0, bitmap->MaskHandle(), bitmap->Handle()};
    const HICON handle = CreateIconIndirect(&info);
    if (handle == nullptr) return nullptr;
    auto* icon = new TIcon;
    icon->SetHandle(handle);
    return icon;
}

// Greys the bitmap in place, leaving alpha and pixels in the key colour as they are; clNone greys
// every pixel. A bitmap of another depth becomes 24-bit, which the caller will see.
void GrayscaleBitmap(TBitmap* bitmap, TColor key) {
    if (bitmap == nullptr || bitmap->Empty()) return;
    if (bitmap->PixelFormat() != pf24bit && bitmap->PixelFormat() != pf32bit)
        bitmap->SetPixelFormat(pf24bit);
    const int bytes = BytesPerPixel(bitmap->PixelFormat());
    const auto keyColour = COLORREF(key) & 0xFFFFFF;
    for (int y = 0; y < bitmap->Height(); ++y) {
        auto* row = static_cast<BYTE*>(bitmap->ScanLine(y));
        for (int x = 0; x < bitmap->Width(); ++x) {
            BYTE* pixel = row + std::size_t(x) * bytes;
            if (key != clNone && RGB(pixel[2], pixel[1], pixel[0]) == keyColour) continue;
            // The weights add up to 256, so white stays 255, and 128 rounds to nearest: pure red
            // gives (255 * 77 + 128) >> 8 = 77.
            const BYTE grey = BYTE((pixel[2] * 77 + pixel[1] * 150 + pixel[0] * 29 + 128) >> 8);
            pixel[0] = pixel[1] = pixel[2] = grey;
        }
    }
}

// Returns a grey copy of part of a skin picture in the depth its mode needs: 32 bits with alpha,
// 24 bits otherwise. The copy has the full size of `rect`, even where that reaches beyond the
// bitmap.
TBitmap* CopyBitmapPart(TBitmap* bitmap, const TRect& rect, BYTE mode) {
    if (bitmap == nullptr) return nullptr;
    auto part = std::make_unique<TBitmap>();
    part->SetPixelFormat(mode == kSkinAlpha ? pf32bit : pf24bit);
    part->SetSize(rect.right - rect.left, rect.bottom - rect.top);
    if (mode == kSkinAlpha) {
        if (bitmap->PixelFormat() == pf32bit) {
            const TRect inside = ClippedTo(rect, bitmap->Width(), bitmap->Height());
            for (int y = inside.top; y < inside.bottom; ++y) {
                // A rectangle starting outside the bitmap shifts the copy inward: with rect.left
                // at -3, source column 0 goes to column 3 of the part.
                std::memcpy(
                    static_cast<BYTE*>(part->ScanLine(y - rect.top)) +
                        std::size_t(inside.left - rect.left) * 4,
                    static_cast<const BYTE*>(bitmap->ScanLine(y)) + std::size_t(inside.left) * 4,
                    std::size_t(inside.right - inside.left) * 4);
            }
        }
        GrayscaleBitmap(part.get(), clNone);
        return part.release();
    }
    part->Canvas()->CopyRect(TRect{0, 0, part->Width(), part->Height()}, *bitmap->Canvas(), rect);
    // Pixels in the transparent colour keep it, so that a later keyed draw can still recognise
    // them.
    GrayscaleBitmap(part.get(), part->TransparentColor());
    return part.release();
}

// A GDI+ picture is turned grey while it is drawn, through a colour matrix, and is not changed
// itself. With no image loaded nothing is drawn.
void DrawGraphicGrayscale(TCanvas* canvas, TGraphic* graphic, const TRect& rect) {
    if (canvas == nullptr || graphic == nullptr) return;
    if (auto* picture = dynamic_cast<TGPGraphic*>(graphic)) {
        if (picture->Image() == nullptr) return;
        TGPImageAttributes attributes;
        // Rows are the incoming channels and columns the outgoing ones: red, green and blue each
        // become 0.299 R + 0.587 G + 0.114 B, and the fourth row passes alpha through.
        const ColorMatrix grey{{{0.299f, 0.299f, 0.299f, 0, 0},
                                {0.587f, 0.587f, 0.587f, 0, 0},
                                {0.114f, 0.114f, 0.114f, 0, 0},
                                {0, 0, 0, 1, 0},
                                {0, 0, 0, 0, 1}}};
        attributes.CheckStatus(
            GdipSetImageAttributesColorMatrix(attributes.Native(), ColorAdjustTypeDefault, TRUE,
                                              &grey, nullptr, ColorMatrixFlagsDefault));
        int width = 0;
        int height = 0;
        picture->Image()->GetSize(width, height);
        std::unique_ptr<TGPGraphics> graphics(TGPGraphics::FromHDC(canvas->Handle()));
        graphics->DrawImage(picture->Image(), RectToGPRect(rect), 0, 0, width, height, UnitPixel,
                            &attributes);
        return;
    }
    TBitmap copy;
    try {
        copy.Assign(graphic);
        copy.SetPixelFormat(pf24bit);
    } catch (const std::exception&) {
        // A picture that cannot be copied draws what was copied.
    }
    canvas->StretchDraw(rect, &copy);
}

// Returns null when loading throws a standard exception; the half-loaded graphic is then freed by
// its unique_ptr.
TGPGraphic* LoadGPGraphicFromFile(const QString& path) {
    try {
        auto graphic = std::make_unique<TGPGraphic>();
        graphic->SetBitmapMode(true);
        graphic->LoadFromFile(path);
        return graphic.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

namespace {

// Copies a picture's pixels, alpha and all, into the 32-bit bitmap. They are read through a lock
// of the picture: drawing it through the bitmap's context would blend it over the context's
// colour, which GDI+ takes as opaque.
void ReadPixelsWithAlpha(TGPImage& image, TBitmap& bitmap) {
    int width = 0;
    int height = 0;
    image.GetSize(width, height);
    // Sets the size but not the format: the bitmap must be pf32bit already, as LoadPNGFile makes
    // it, because the rows below are written with 4 bytes per pixel.
    bitmap.SetSize(width, height);
    const GpRect all{0, 0, width, height};
    // Locking works on bitmaps, so the picture passed in must be one despite its general type.
    auto* native = reinterpret_cast<GpBitmap*>(image.Native());
    BitmapData data{};
    image.CheckStatus(
        GdipBitmapLockBits(native, &all, ImageLockModeRead, PixelFormat32bppARGB, &data));
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap.ScanLine(y), ScanLine(data, y), std::size_t(width) * 4);
    GdipBitmapUnlockBits(native, &data);
}

}  // namespace

// Returns one of two types: the TPNGImage itself when the file has more than one frame dimension,
// otherwise a TBitmap, 32-bit if the image has alpha and 24-bit if not. A file that cannot be
// loaded gives null, so callers must check both the pointer and its type.
TGraphic* LoadPNGFile(const QString& path) {
    auto picture = std::make_unique<TPNGImage>();
    try {
        picture->LoadFromFile(path);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (picture->Image() == nullptr) return nullptr;
    UINT dimensions = 0;
    GdipImageGetFrameDimensionsCount(picture->Image()->Native(), &dimensions);
    if (dimensions > 1) return picture.release();
    auto bitmap = std::make_unique<TBitmap>();
    try {
        const bool alpha = (picture->Image()->GetFlags() & ImageFlagsHasAlpha) != 0;
        bitmap->SetPixelFormat(alpha ? pf32bit : pf24bit);
        if (alpha) {
            ReadPixelsWithAlpha(*picture->Image(), *bitmap);
        } else {
            bitmap->Assign(picture.get());
            // Set again after Assign, so that the result is 24-bit whatever format the assignment
            // leaves.
            bitmap->SetPixelFormat(pf24bit);
        }
    } catch (const std::exception&) {
        // The bitmap as far as it got.
    }
    return bitmap.release();
}

// Unlike LoadPNGFile it catches nothing: an exception from loading reaches the caller, and the
// unique_ptr frees the bitmap on the way. The result is converted to 24 bits whatever the file
// held.
TBitmap* LoadBitmapFile(const QString& path) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromFile(path);
    bitmap->SetPixelFormat(pf24bit);
    return bitmap.release();
}
