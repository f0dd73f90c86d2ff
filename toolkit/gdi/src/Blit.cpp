// Fills and block transfers: FillRect, PatBlt, BitBlt and StretchBlt with any ternary raster
// operation, the conversions between depths, the four stretch modes and the world transform.
#include "GdiObjects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace gdi {

std::uint32_t RawMask(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            return 0x1u;
        case 8:
            return 0xFFu;
        case 24:
            return 0xFFFFFFu;
        default:
            return 0xFFFFFFFFu;
    }
}

std::uint32_t RawOf(const BitmapObject& bitmap, std::uint32_t colour) {
    return bitmap.bitsPerPixel <= 8 ? bitmap.NearestIndex(colour) : colour;
}

Surface SurfaceOf(HDC dc) {
    auto* context = LookupAs<DcObject>(dc);
    if (context == nullptr) return {};
    return Surface{&context->state, LookupAs<BitmapObject>(context->state.bitmap)};
}

namespace {

// The rectangle's part inside [0, limit) along one axis, worked in 64 bits so that no position
// or extent given by a caller overflows.
std::pair<int, int> InsideAxis(long long start, long long length, int limit) {
    const long long first = std::clamp<long long>(start, 0, limit);
    const long long end = std::clamp<long long>(start + length, 0, limit);
    return {int(first), int(std::max(first, end))};
}

}  // namespace

QRegion VisiblePart(const Surface& surface, long long x, long long y, long long width,
                    long long height) {
    const auto [left, right] =
        InsideAxis(x - surface.state->origin.x, width, surface.bitmap->width);
    const auto [top, bottom] =
        InsideAxis(y - surface.state->origin.y, height, surface.bitmap->height);
    QRegion visible(QRect(left, top, right - left, bottom - top));
    if (surface.state->clip) visible = visible.intersected(*surface.state->clip);
    return visible;
}

namespace {

// A ternary raster operation: bit (P << 2 | S << 1 | D) of the code's index byte is the result.
struct RasterOperation {
    std::uint8_t code;

    explicit RasterOperation(DWORD rop) : code(std::uint8_t(rop >> 16)) {}
    bool UsesSource() const { return (((code >> 2) ^ code) & 0x33) != 0; }
    bool UsesPattern() const { return (((code >> 4) ^ code) & 0x0F) != 0; }
    std::uint32_t Apply(std::uint32_t pattern, std::uint32_t source, std::uint32_t dest) const {
        std::uint32_t result = 0;
        for (int term = 0; term < 8; ++term) {
            if (((code >> term) & 1) == 0) continue;
            result |= ((term & 4) != 0 ? pattern : ~pattern) &
                      ((term & 2) != 0 ? source : ~source) & ((term & 1) != 0 ? dest : ~dest);
        }
        return result;
    }
};

// A value in the destination's raw form, and whether it is a 32-bit pixel carried whole.
struct Converted {
    std::uint32_t raw;
    bool whole;
};

std::uint32_t ColourForDestination(const BitmapObject& source, const DcState& dest,
                                   std::uint32_t raw) {
    if (source.bitsPerPixel == 1) return PixelOf((raw & 1u) != 0 ? dest.background : dest.text);
    return source.ColourOf(raw);
}

Converted ConvertPixel(const Surface& source, std::uint32_t raw, const Surface& dest) {
    const int from = source.bitmap->bitsPerPixel;
    const int to = dest.bitmap->bitsPerPixel;
    if (to == 1) {
        if (from == 1) return {raw, false};
        return {source.bitmap->ColourOf(raw) == PixelOf(source.state->background) ? 1u : 0u, false};
    }
    if (from == 32 && to == 32) return {raw, true};
    const std::uint32_t colour = ColourForDestination(*source.bitmap, *dest.state, raw);
    if (to == 8) {
        const bool samePalette = from == 8 && source.bitmap->palette == dest.bitmap->palette;
        return {samePalette ? raw : dest.bitmap->NearestIndex(colour), false};
    }
    return {colour, false};
}

// One axis of a stretch: the source range [first, end) that a destination index reads.
struct Span {
    int first;
    int end;
};

using Wide = __int128;  // products of two 32-bit lengths and a factor 2 need more than 64 bits

Wide CeilDiv(Wide numerator, Wide denominator) {
    const Wide quotient = numerator / denominator;
    return quotient * denominator < numerator ? quotient + 1 : quotient;
}

// The one source index COLORONCOLOR takes for a destination index; the product of
// 2 * index + 1 < 2^32 and a length < 2^31 fits 64 bits.
int PickedIndex(int index, int destLength, int sourceLength) {
    // Unstretched copies (the common case) pick the same index without a division.
    if (destLength == sourceLength && index >= 0) return index;
    return int(((2 * std::int64_t(index) + 1) * sourceLength) / (2 * std::int64_t(destLength)));
}

// Whether an axis of a stretch samples one source pixel per destination pixel in the mode.
bool SamplesOne(int destLength, int sourceLength, int mode) {
    return sourceLength <= destLength ||
           (mode != HALFTONE && mode != BLACKONWHITE && mode != WHITEONBLACK);
}

Span SpanFor(int index, int destLength, int sourceLength, int mode) {
    const Wide dx = index;
    const Wide dw = destLength;
    const Wide sw = sourceLength;
    if (sw > dw && mode == HALFTONE) return Span{int(dx * sw / dw), int((dx + 1) * sw / dw)};
    if (sw > dw && (mode == BLACKONWHITE || mode == WHITEONBLACK)) {
        // Every source column sx with ((2sx + 1) * dw) div (2sw) == dx.
        return Span{int(CeilDiv(2 * sw * dx - dw, 2 * dw)),
                    int(CeilDiv(2 * sw * (dx + 1) - dw, 2 * dw))};
    }
    const int picked = PickedIndex(index, destLength, sourceLength);
    return Span{picked, picked + 1};
}

Span ClipSpan(Span span, long long offset, int limit) {
    return Span{int(std::clamp<long long>(span.first + offset, 0, limit)),
                int(std::clamp<long long>(span.end + offset, 0, limit))};
}

// Averages the 32-bit colour forms of a box of source pixels, rounding to nearest.
std::optional<Converted> AverageBox(const Surface& source, Span columns, Span rows,
                                    const Surface& dest) {
    std::array<std::uint64_t, 4> sums{};
    const bool whole = source.bitmap->bitsPerPixel == 32 && dest.bitmap->bitsPerPixel == 32;
    for (int y = rows.first; y < rows.end; ++y) {
        for (int x = columns.first; x < columns.end; ++x) {
            const std::uint32_t raw = source.bitmap->ReadRaw(x, y);
            const std::uint32_t value =
                whole ? raw : ColourForDestination(*source.bitmap, *dest.state, raw);
            for (int channel = 0; channel < 4; ++channel)
                sums[std::size_t(channel)] += (value >> (8 * channel)) & 0xFF;
        }
    }
    const std::uint64_t count =
        std::uint64_t(columns.end - columns.first) * std::uint64_t(rows.end - rows.first);
    std::uint32_t average = 0;
    for (int channel = 0; channel < 4; ++channel) {
        average |= std::uint32_t((sums[std::size_t(channel)] + count / 2) / count) << (8 * channel);
    }
    switch (dest.bitmap->bitsPerPixel) {
        case 1:
            if (source.bitmap->bitsPerPixel == 1)
                return Converted{dest.bitmap->NearestIndex(average), false};
            return Converted{average == PixelOf(source.state->background) ? 1u : 0u, false};
        case 8:
            return Converted{dest.bitmap->NearestIndex(average), false};
        default:
            return Converted{average, whole};
    }
}

// The source value for one destination pixel: the combined raw values of its spans, converted.
std::optional<Converted> Sample(const Surface& source, Span columns, Span rows, int mode,
                                const Surface& dest) {
    if (columns.first >= columns.end || rows.first >= rows.end) return std::nullopt;
    const bool single = columns.end - columns.first == 1 && rows.end - rows.first == 1;
    if (!single && mode == HALFTONE) return AverageBox(source, columns, rows, dest);
    std::uint32_t combined = mode == WHITEONBLACK ? 0u : ~0u;
    for (int y = rows.first; y < rows.end; ++y) {
        for (int x = columns.first; x < columns.end; ++x) {
            const std::uint32_t raw = source.bitmap->ReadRaw(x, y);
            combined = mode == WHITEONBLACK ? combined | raw : combined & raw;
        }
    }
    return ConvertPixel(source, combined, dest);
}

void WritePixel(BitmapObject& bitmap, int x, int y, RasterOperation rop, std::uint32_t pattern,
                Converted source) {
    std::uint32_t result =
        rop.Apply(pattern, source.raw, bitmap.ReadRaw(x, y)) & RawMask(bitmap.bitsPerPixel);
    // Only a 32-bit source carried whole keeps the fourth byte; fills and conversions write 0.
    if (bitmap.bitsPerPixel == 32 && !(rop.UsesSource() && source.whole)) result &= 0xFFFFFFu;
    bitmap.WriteRaw(x, y, result);
}

// A fill or transfer through the destination's world transform: every visible pixel whose
// centre, mapped back through the transform, lies in the rectangle takes the value the call
// without transform gives that position. `source` is null for a fill.
struct TransformedDraw {
    const Surface& dest;
    const Surface* source;
    long long x, y, width, height;
    long long sourceLeft, sourceTop;
    int sourceWidth, sourceHeight;
    int mode;
    RasterOperation rop;
    const std::optional<BrushInk>& ink;

    BOOL Run() const {
        const XFORM& m = dest.state->transform;
        const double determinant = double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21;
        if (determinant == 0) return TRUE;
        double bounds[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (const long long cornerX : {x, x + width}) {
            for (const long long cornerY : {y, y + height}) {
                const double pageX = double(cornerX) * m.eM11 + double(cornerY) * m.eM21 + m.eDx;
                const double pageY = double(cornerX) * m.eM12 + double(cornerY) * m.eM22 + m.eDy;
                bounds[0] = std::min(bounds[0], pageX);
                bounds[1] = std::min(bounds[1], pageY);
                bounds[2] = std::max(bounds[2], pageX);
                bounds[3] = std::max(bounds[3], pageY);
            }
        }
        for (double& edge : bounds) {
            if (!std::isfinite(edge)) return FALSE;
            edge = std::clamp(edge, -4e9, 4e9);
        }
        const auto left = static_cast<long long>(std::floor(bounds[0]));
        const auto top = static_cast<long long>(std::floor(bounds[1]));
        const QRegion visible =
            VisiblePart(dest, left, top, static_cast<long long>(std::ceil(bounds[2])) - left,
                        static_cast<long long>(std::ceil(bounds[3])) - top);
        for (const QRect& rect : visible) {
            for (int row = rect.top(); row <= rect.bottom(); ++row) {
                for (int column = rect.left(); column <= rect.right(); ++column) {
                    const double pageX = column + 0.5 + dest.state->origin.x - m.eDx;
                    const double pageY = row + 0.5 + dest.state->origin.y - m.eDy;
                    const double worldX = (pageX * m.eM22 - pageY * m.eM21) / determinant;
                    const double worldY = (pageY * m.eM11 - pageX * m.eM12) / determinant;
                    DrawPixel(column, row, std::floor(worldX - double(x)),
                              std::floor(worldY - double(y)));
                }
            }
        }
        return TRUE;
    }

    // The pixel at (column, row) as position (i, j) of the rectangle.
    void DrawPixel(int column, int row, double i, double j) const {
        if (i < 0 || j < 0 || i >= double(width) || j >= double(height)) return;
        const std::optional<std::uint32_t> pattern =
            ink ? ink->At(column, row) : std::optional<std::uint32_t>(0);
        if (!pattern) return;
        Converted value{0, false};
        if (source != nullptr) {
            const Span columns = ClipSpan(SpanFor(int(i), int(width), sourceWidth, mode),
                                          sourceLeft, source->bitmap->width);
            const Span rows = ClipSpan(SpanFor(int(j), int(height), sourceHeight, mode), sourceTop,
                                       source->bitmap->height);
            const auto sampled = Sample(*source, columns, rows, mode, dest);
            if (!sampled) return;
            value = *sampled;
        }
        WritePixel(*dest.bitmap, column, row, rop, *pattern, value);
    }
};

// Sets pixels [left, end) of a row of a 1, 24 or 32-bit bitmap to black (raw 0) or white (every
// colour bit set; a 32-bit pixel's fourth byte stays 0, as fills write it).
void FillRow(BitmapObject& bitmap, int row, int left, int end, bool white) {
    uchar* bytes = bitmap.Row(row);
    switch (bitmap.bitsPerPixel) {
        case 1: {
            const uchar value = white ? 0xFF : 0x00;
            for (; left < end && left % 8 != 0; ++left) bitmap.WriteRaw(left, row, value & 1u);
            const int wholeEnd = left + (end - left) / 8 * 8;
            std::memset(bytes + left / 8, value, std::size_t(wholeEnd - left) / 8);
            for (left = wholeEnd; left < end; ++left) bitmap.WriteRaw(left, row, value & 1u);
            break;
        }
        case 24:
            std::memset(bytes + std::size_t(left) * 3, white ? 0xFF : 0,
                        std::size_t(end - left) * 3);
            break;
        default:
            std::fill_n(reinterpret_cast<std::uint32_t*>(bytes) + left, end - left,
                        white ? 0xFFFFFFu : 0u);
            break;
    }
}

// Fills a logical rectangle with a raster operation that reads no source.
BOOL Fill(HDC dc, long long x, long long y, long long width, long long height, DWORD code,
          HBRUSH brush) {
    const Surface dest = SurfaceOf(dc);
    const RasterOperation rop(code);
    if (dest.bitmap == nullptr || rop.UsesSource()) return FALSE;
    std::optional<BrushInk> ink;
    if (rop.UsesPattern()) {
        ink = InkOf(dest, brush);
        if (!ink) return FALSE;
        if (ink->hollow) return TRUE;  // a hollow brush paints nothing
    }
    if (dest.state->Transformed()) {
        return TransformedDraw{dest, nullptr,      x,   y,  width, height, 0, 0, 0,
                               0,    COLORONCOLOR, rop, ink}
            .Run();
    }
    const QRegion visible = VisiblePart(dest, x, y, width, height);
    if (code == PATCOPY && dest.bitmap->bitsPerPixel == 32 && ink->hatch == nullptr &&
        ink->pattern.empty()) {
        // A solid brush copied onto a 32-bit bitmap, by far the commonest fill (every erase of a
        // window's background), writes whole rows at once; fills leave the fourth byte 0.
        for (const QRect& rect : visible)
            for (int row = rect.top(); row <= rect.bottom(); ++row)
                std::fill_n(reinterpret_cast<std::uint32_t*>(dest.bitmap->Row(row)) + rect.left(),
                            rect.width(), ink->foreground & 0xFFFFFFu);
        return TRUE;
    }
    if ((code == BLACKNESS || code == WHITENESS) && dest.bitmap->bitsPerPixel != 8) {
        // Black and white clear masks and buffers before each paint: whole rows at once.
        for (const QRect& rect : visible)
            for (int row = rect.top(); row <= rect.bottom(); ++row)
                FillRow(*dest.bitmap, row, rect.left(), rect.right() + 1, code == WHITENESS);
        return TRUE;
    }
    for (const QRect& rect : visible) {
        for (int row = rect.top(); row <= rect.bottom(); ++row) {
            for (int column = rect.left(); column <= rect.right(); ++column) {
                const std::optional<std::uint32_t> pattern =
                    ink ? ink->At(column, row) : std::optional<std::uint32_t>(0);
                if (pattern)
                    WritePixel(*dest.bitmap, column, row, rop, *pattern, Converted{0, false});
            }
        }
    }
    return TRUE;
}

// A transfer in which every destination pixel takes one source pixel, copied or converted
// between 24 and 32 bits: SRCCOPY with a single sample per pixel on both axes.
struct PickedCopy {
    const BitmapObject& source;
    BitmapObject& dest;
    long long destLeft, destTop, sourceLeft, sourceTop;
    int width, height, sourceWidth, sourceHeight;

    static bool Applies(DWORD code, const Surface& source, const Surface& dest, int width,
                        int height, int sourceWidth, int sourceHeight, int mode) {
        const auto deep = [](const BitmapObject& bitmap) {
            return bitmap.bitsPerPixel == 24 || bitmap.bitsPerPixel == 32;
        };
        return code == SRCCOPY && deep(*source.bitmap) && deep(*dest.bitmap) &&
               SamplesOne(width, sourceWidth, mode) && SamplesOne(height, sourceHeight, mode);
    }

    // The source index of a destination index along one axis, -1 outside the source bitmap.
    static int SourceIndex(long long index, long long destStart, int destLength, int sourceLength,
                           long long sourceStart, int limit) {
        const long long picked =
            PickedIndex(int(index - destStart), destLength, sourceLength) + sourceStart;
        return picked >= 0 && picked < limit ? int(picked) : -1;
    }

    void Run(const QRegion& visible, std::vector<int>& columns) const {
        for (const QRect& rect : visible) {
            const std::optional<int> first = ConsecutiveColumns(rect);
            if (!first) PickColumns(rect, columns);
            for (int row = rect.top(); row <= rect.bottom(); ++row) {
                const int sourceRow =
                    SourceIndex(row, destTop, height, sourceHeight, sourceTop, source.height);
                if (sourceRow < 0) continue;
                const uchar* from = source.Row(sourceRow);
                uchar* to = dest.Row(row);
                if (first)
                    CopyConsecutive(from, to, rect.left(), *first, rect.width());
                else
                    CopyRow(from, to, rect.left(), columns);
            }
        }
    }

    // Without stretch, with every column inside the source and equal depths, a row's pixels copy
    // at once: the first source column, else nothing.
    std::optional<int> ConsecutiveColumns(const QRect& rect) const {
        if (sourceWidth != width || source.bitsPerPixel != dest.bitsPerPixel) return std::nullopt;
        const long long first = rect.left() - destLeft + sourceLeft;
        const long long last = first + rect.width() - 1;
        if (rect.left() < destLeft || first < 0 || last >= source.width) return std::nullopt;
        return int(first);
    }

    void PickColumns(const QRect& rect, std::vector<int>& columns) const {
        columns.resize(std::size_t(rect.width()));
        for (int column = rect.left(); column <= rect.right(); ++column) {
            columns[std::size_t(column - rect.left())] =
                SourceIndex(column, destLeft, width, sourceWidth, sourceLeft, source.width);
        }
    }

    void CopyConsecutive(const uchar* from, uchar* to, int left, int first, int count) const {
        const std::size_t bytes = std::size_t(dest.bitsPerPixel / 8);
        std::memmove(to + std::size_t(left) * bytes, from + std::size_t(first) * bytes,
                     std::size_t(count) * bytes);
    }

    void CopyRow(const uchar* from, uchar* to, int left, const std::vector<int>& columns) const {
        const int fromBytes = source.bitsPerPixel / 8;
        const int toBytes = dest.bitsPerPixel / 8;
        to += std::size_t(left) * toBytes;
        if (fromBytes == 3)
            toBytes == 3 ? CopyPixels<3, 3>(from, to, columns)
                         : CopyPixels<3, 4>(from, to, columns);
        else
            toBytes == 3 ? CopyPixels<4, 3>(from, to, columns)
                         : CopyPixels<4, 4>(from, to, columns);
    }

    // The picked pixels of a row; a conversion writes blue, green and red, and 0 in a 32-bit
    // pixel's fourth byte.
    template <int fromBytes, int toBytes>
    static void CopyPixels(const uchar* from, uchar* to, const std::vector<int>& columns) {
        for (std::size_t index = 0; index < columns.size(); ++index, to += toBytes) {
            if (columns[index] < 0) continue;
            const uchar* pixel = from + std::size_t(columns[index]) * fromBytes;
            if constexpr (toBytes == 4) {
                std::uint32_t value;
                if constexpr (fromBytes == 4) {
                    std::memcpy(&value, pixel, 4);
                } else {
                    value = pixel[0] | std::uint32_t(pixel[1]) << 8 | std::uint32_t(pixel[2]) << 16;
                }
                std::memcpy(to, &value, 4);
            } else {
                std::memcpy(to, pixel, 3);
            }
        }
    }
};

// Whether the source rectangle and the destination's visible part share pixels of one bitmap.
bool Overlaps(const Surface& source, const Surface& dest, long long sourceLeft, long long sourceTop,
              int sourceWidth, int sourceHeight, const QRegion& visible) {
    if (source.bitmap != dest.bitmap) return false;
    const auto [left, right] = InsideAxis(sourceLeft, sourceWidth, source.bitmap->width);
    const auto [top, bottom] = InsideAxis(sourceTop, sourceHeight, source.bitmap->height);
    return visible.intersects(QRect(left, top, right - left, bottom - top));
}

// The 1-bit mask of a MaskBlt: its bit at (left + i, top + j) picks `fore` (1) or `back` (0)
// for pixel (i, j) of the rectangle.
struct TransferMask {
    const BitmapObject& bitmap;
    int left, top;
    RasterOperation fore, back;

    RasterOperation At(long long i, long long j) const {
        return bitmap.ReadRaw(int(left + i), int(top + j)) != 0 ? fore : back;
    }
};

// A masked copy between 24 and 32-bit bitmaps without stretch: one of the pair of operations
// copies the source, the other keeps the destination. Whole mask bytes of one value go by runs.
struct MaskedCopy {
    const BitmapObject& source;
    BitmapObject& dest;
    const TransferMask& mask;
    long long destLeft, destTop, sourceLeft, sourceTop;

    static bool Applies(const Surface& source, const Surface& dest, const TransferMask& mask) {
        const auto deep = [](const BitmapObject& bitmap) {
            return bitmap.bitsPerPixel == 24 || bitmap.bitsPerPixel == 32;
        };
        const auto copyOrKeep = [](RasterOperation a, RasterOperation b) {
            return a.code == 0xCC && b.code == 0xAA;
        };
        return deep(*source.bitmap) && deep(*dest.bitmap) &&
               (copyOrKeep(mask.fore, mask.back) || copyOrKeep(mask.back, mask.fore));
    }

    void Run(const QRegion& visible) const {
        // The mask value that copies.
        const std::uint32_t copyBit = mask.fore.code == 0xCC ? 1u : 0u;
        for (const QRect& rect : visible) {
            // The columns whose source pixel lies inside the source bitmap.
            const long long shift = sourceLeft - destLeft;
            const int left = int(std::max<long long>(rect.left(), -shift));
            const int end = int(std::min<long long>(rect.right() + 1, source.width - shift));
            for (int row = rect.top(); row <= rect.bottom(); ++row) {
                const long long sourceRow = row - destTop + sourceTop;
                if (sourceRow < 0 || sourceRow >= source.height || left >= end) continue;
                const int maskRow = int(mask.top + row - destTop);
                const int maskShift = int(mask.left - destLeft);
                const uchar* from = source.Row(int(sourceRow));
                uchar* to = dest.Row(row);
                const uchar* bits = mask.bitmap.Row(maskRow);
                const uchar keepByte = copyBit != 0 ? 0x00 : 0xFF;
                for (int column = left; column < end;) {
                    const int maskColumn = column + maskShift;
                    if (maskColumn % 8 == 0 && column + 8 <= end) {
                        const uchar byte = bits[maskColumn / 8];
                        if (byte == keepByte) {
                            column += 8;
                            continue;
                        }
                        if (byte == uchar(~keepByte)) {
                            CopyPixels(from, to, int(column + shift), column, 8);
                            column += 8;
                            continue;
                        }
                    }
                    if (((bits[maskColumn / 8] >> (7 - maskColumn % 8)) & 1u) == copyBit)
                        CopyPixels(from, to, int(column + shift), column, 1);
                    ++column;
                }
            }
        }
    }

    // Copies `count` pixels; a conversion writes blue, green and red, and 0 in a 32-bit pixel's
    // fourth byte.
    void CopyPixels(const uchar* from, uchar* to, int sourceColumn, int column, int count) const {
        const int fromBytes = source.bitsPerPixel / 8;
        const int toBytes = dest.bitsPerPixel / 8;
        from += std::size_t(sourceColumn) * fromBytes;
        to += std::size_t(column) * toBytes;
        if (fromBytes == toBytes) {
            std::memcpy(to, from, std::size_t(count) * toBytes);
            return;
        }
        for (int index = 0; index < count; ++index, from += fromBytes, to += toBytes) {
            std::memcpy(to, from, 3);
            if (toBytes == 4) to[3] = 0;
        }
    }
};

BOOL Transfer(HDC destDc, int x, int y, int width, int height, HDC sourceDc, int sx, int sy,
              int sourceWidth, int sourceHeight, DWORD code, bool stretching,
              const TransferMask* mask = nullptr) {
    const RasterOperation rop(code);
    const Surface dest = SurfaceOf(destDc);
    if (mask == nullptr && !rop.UsesSource())
        return dest.state == nullptr ? FALSE
                                     : Fill(destDc, x, y, width, height, code, dest.state->brush);
    Surface source = SurfaceOf(sourceDc);
    if (dest.bitmap == nullptr || source.bitmap == nullptr || width < 0 || height < 0 ||
        sourceWidth < 0 || sourceHeight < 0) {
        return FALSE;
    }
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return TRUE;
    std::optional<BrushInk> ink;
    if (rop.UsesPattern() || (mask != nullptr && mask->back.UsesPattern())) {
        ink = InkOf(dest, dest.state->brush);
        if (!ink || ink->hollow) return TRUE;
    }
    const int mode = stretching ? dest.state->stretchMode : COLORONCOLOR;
    const long long destLeft = static_cast<long long>(x) - dest.state->origin.x;
    const long long destTop = static_cast<long long>(y) - dest.state->origin.y;
    const long long sourceLeft = static_cast<long long>(sx) - source.state->origin.x;
    const long long sourceTop = static_cast<long long>(sy) - source.state->origin.y;
    const QRegion visible = VisiblePart(dest, x, y, width, height);
    // Reading from the pixels being written needs a snapshot of the source.
    BitmapObject snapshot;
    if (Overlaps(source, dest, sourceLeft, sourceTop, sourceWidth, sourceHeight, visible) ||
        (dest.state->Transformed() && source.bitmap == dest.bitmap)) {
        snapshot = *source.bitmap;
        snapshot.memory = source.bitmap->memory.copy();
        source.bitmap = &snapshot;
    }
    if (mask != nullptr) {
        if (dest.state->Transformed()) return FALSE;
        if (MaskedCopy::Applies(source, dest, *mask)) {
            MaskedCopy{*source.bitmap, *dest.bitmap, *mask,    destLeft,
                       destTop,        sourceLeft,   sourceTop}
                .Run(visible);
            return TRUE;
        }
    }
    if (dest.state->Transformed()) {
        return TransformedDraw{dest,   &source,    x,         y,           width,
                               height, sourceLeft, sourceTop, sourceWidth, sourceHeight,
                               mode,   rop,        ink}
            .Run();
    }
    if (mask == nullptr &&
        PickedCopy::Applies(code, source, dest, width, height, sourceWidth, sourceHeight, mode)) {
        std::vector<int> columns;
        PickedCopy{*source.bitmap, *dest.bitmap, destLeft, destTop,     sourceLeft,
                   sourceTop,      width,        height,   sourceWidth, sourceHeight}
            .Run(visible, columns);
        return TRUE;
    }
    // A copy between 32-bit bitmaps carries each sampled pixel whole.
    const bool copiesWhole = mask == nullptr && code == SRCCOPY &&
                             source.bitmap->bitsPerPixel == 32 && dest.bitmap->bitsPerPixel == 32;
    std::vector<Span> columnSpans;
    for (const QRect& rect : visible) {
        columnSpans.clear();
        for (int column = rect.left(); column <= rect.right(); ++column) {
            columnSpans.push_back(
                ClipSpan(SpanFor(int(column - destLeft), width, sourceWidth, mode), sourceLeft,
                         source.bitmap->width));
        }
        // Every column samples something: a row sampling the rows its predecessor sampled is a
        // copy of it.
        const bool columnsFull =
            std::all_of(columnSpans.begin(), columnSpans.end(),
                        [](const Span& span) { return span.first < span.end; });
        Span previousRows{0, 0};
        for (int row = rect.top(); row <= rect.bottom(); ++row) {
            const Span sourceRows =
                ClipSpan(SpanFor(int(row - destTop), height, sourceHeight, mode), sourceTop,
                         source.bitmap->height);
            if (copiesWhole && columnsFull && row > rect.top() &&
                sourceRows.first < sourceRows.end && sourceRows.first == previousRows.first &&
                sourceRows.end == previousRows.end) {
                std::memcpy(dest.bitmap->Row(row) + std::size_t(rect.left()) * 4,
                            dest.bitmap->Row(row - 1) + std::size_t(rect.left()) * 4,
                            std::size_t(rect.width()) * 4);
                continue;
            }
            previousRows = sourceRows;
            const bool wholeRow = copiesWhole && sourceRows.end - sourceRows.first == 1;
            const auto* from =
                wholeRow
                    ? reinterpret_cast<const std::uint32_t*>(source.bitmap->Row(sourceRows.first))
                    : nullptr;
            auto* to = wholeRow ? reinterpret_cast<std::uint32_t*>(dest.bitmap->Row(row)) : nullptr;
            for (int column = rect.left(); column <= rect.right(); ++column) {
                const Span& columns = columnSpans[std::size_t(column - rect.left())];
                if (wholeRow && columns.end - columns.first == 1) {
                    to[column] = from[columns.first];
                    continue;
                }
                const auto value = Sample(source, columns, sourceRows, mode, dest);
                const std::optional<std::uint32_t> pattern =
                    ink ? ink->At(column, row) : std::optional<std::uint32_t>(0);
                const RasterOperation picked =
                    mask != nullptr ? mask->At(column - destLeft, row - destTop) : rop;
                // A masked pixel left to the destination keeps all of it, fourth byte too.
                if (value && pattern && !(mask != nullptr && picked.code == 0xAA))
                    WritePixel(*dest.bitmap, column, row, picked, *pattern, *value);
            }
        }
    }
    return TRUE;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    auto guard = LockRegistry();
    if (rect == nullptr) return 0;
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return SurfaceOf(dc).bitmap == nullptr ? 0 : 1;
    return Fill(dc, rect->left, rect->top, static_cast<long long>(rect->right) - rect->left,
                static_cast<long long>(rect->bottom) - rect->top, PATCOPY, brush);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    auto guard = LockRegistry();
    const Surface dest = SurfaceOf(dc);
    if (dest.bitmap == nullptr) return FALSE;
    // A negative extent counts from the other edge, as the system's PatBlt does.
    const long long left = width < 0 ? static_cast<long long>(x) + width : x;
    const long long top = height < 0 ? static_cast<long long>(y) + height : y;
    return Fill(dc, left, top, std::llabs(width), std::llabs(height), rop, dest.state->brush);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    auto guard = LockRegistry();
    return Transfer(dest, x, y, width, height, source, sx, sy, width, height, rop, false);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                int sourceWidth, int sourceHeight, DWORD rop) {
    auto guard = LockRegistry();
    return Transfer(dest, x, y, width, height, source, sx, sy, sourceWidth, sourceHeight, rop,
                    true);
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
             HBITMAP mask, int mx, int my, DWORD rop) {
    auto guard = LockRegistry();
    const RasterOperation fore(rop);
    const RasterOperation back(rop >> 8);
    if (fore.code == back.code)
        return Transfer(dest, x, y, width, height, source, sx, sy, width, height, rop, false);
    const BitmapObject* bits = LookupAs<BitmapObject>(mask);
    if (bits == nullptr || bits->bitsPerPixel != 1 || width < 0 || height < 0 || mx < 0 || my < 0 ||
        static_cast<long long>(mx) + width > bits->width ||
        static_cast<long long>(my) + height > bits->height) {
        return FALSE;
    }
    const TransferMask masked{*bits, mx, my, fore, back};
    return Transfer(dest, x, y, width, height, source, sx, sy, width, height, rop, false, &masked);
}

namespace {

// The pixel at a logical point when drawing may touch it.
std::optional<QPoint> PixelAt(const Surface& surface, int x, int y) {
    if (surface.bitmap == nullptr || VisiblePart(surface, x, y, 1, 1).isEmpty())
        return std::nullopt;
    return QPoint(x - surface.state->origin.x, y - surface.state->origin.y);
}

COLORREF ColorRefOf(std::uint32_t colour) {
    return PixelOf(colour);
}  // the swap is its own inverse

}  // namespace

COLORREF GetPixel(HDC dc, int x, int y) {
    auto guard = LockRegistry();
    const Surface surface = SurfaceOf(dc);
    const auto point = PixelAt(surface, x, y);
    if (!point) return CLR_INVALID;
    return ColorRefOf(surface.bitmap->ColourOf(surface.bitmap->ReadRaw(point->x(), point->y())));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    auto guard = LockRegistry();
    const Surface surface = SurfaceOf(dc);
    const auto point = PixelAt(surface, x, y);
    if (!point) return CLR_INVALID;
    const std::uint32_t colour = PixelOf(color & 0xFFFFFFu);
    const std::uint32_t raw =
        surface.bitmap->bitsPerPixel <= 8 ? surface.bitmap->NearestIndex(colour) : colour;
    surface.bitmap->WriteRaw(point->x(), point->y(), raw);
    return ColorRefOf(surface.bitmap->ColourOf(raw));
}
