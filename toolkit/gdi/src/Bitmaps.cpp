// Bitmaps: device-dependent ones (32 or 1 bit, top-down) and sections (1, 8, 24 or 32 bits, rows in
// the order the height's sign gives), their pixel access, GetObject and GetDIBits.
#include "GdiObjects.h"

#include "gdi/ClearedImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace gdi {
namespace {

// Caps a bitmap at 2^28 pixels so a size from data never asks for more memory than that.
constexpr long long kMaxPixels = 1LL << 28;
// Caps a side so that row sizes in bits stay inside 32-bit arithmetic.
constexpr int kMaxSide = 1 << 24;

// Invalid doubles as the test for an unsupported depth in NewBitmap. BGR888 keeps blue in the
// lowest byte, the order ReadRaw and WriteRaw use for 24 bits.
QImage::Format FormatFor(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            return QImage::Format_Mono;
        case 8:
            return QImage::Format_Indexed8;
        case 24:
            return QImage::Format_BGR888;
        case 32:
            return QImage::Format_ARGB32;
        default:
            return QImage::Format_Invalid;
    }
}

// Rounds a row up to a multiple of 32 bits, in bytes: 3 pixels of 24 bits are 72 bits, padded to
// 96, so 12 bytes. With a side of at most kMaxSide, the product stays at or below 2^29.
int StrideOf(int width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) & ~31) / 8;
}

std::uint32_t QuadValue(const RGBQUAD& quad) {
    return quad.rgbBlue | (std::uint32_t(quad.rgbGreen) << 8) | (std::uint32_t(quad.rgbRed) << 16);
}

// Sums the squared differences of the three colour bytes, at most 3 * 255 * 255 = 195075; the
// fourth byte takes no part.
int ColourDistance(std::uint32_t first, std::uint32_t second) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference = int((first >> shift) & 0xFF) - int((second >> shift) & 0xFF);
        sum += difference * difference;
    }
    return sum;
}

// The colour table follows the header, at the header's own size.
const RGBQUAD* ColourTableOf(const BITMAPINFO* info) {
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const char*>(info) +
                                            info->bmiHeader.biSize);
}

RGBQUAD* ColourTableOf(BITMAPINFO* info) {
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<char*>(info) + info->bmiHeader.biSize);
}

// Null stands both for a handle that is no device context and for a context whose bitmap handle
// finds no bitmap.
BitmapObject* SelectedBitmapOf(HDC dc) {
    auto* context = LookupAs<DcObject>(dc);
    return context == nullptr ? nullptr : LookupAs<BitmapObject>(context->state.bitmap);
}

}  // namespace

// The raw value is a palette index at 1 and 8 bits, the colour at 24 and all four bytes at 32.
// Nothing checks x or y here, so callers must pass a pixel inside the bitmap.
std::uint32_t BitmapObject::ReadRaw(int x, int y) const {
    const uchar* row = Row(y);
    switch (bitsPerPixel) {
        case 1:
            // The leftmost pixel of a byte is its highest bit: x = 10 reads byte 1 shifted right
            // by 5.
            return (row[x / 8] >> (7 - x % 8)) & 1u;
        case 8:
            return row[x];
        case 24:
            return row[3 * x] | (std::uint32_t(row[3 * x + 1]) << 8) |
                   (std::uint32_t(row[3 * x + 2]) << 16);
        default: {
            std::uint32_t value;
            std::memcpy(&value, row + 4 * x, 4);
            return value;
        }
    }
}

// Takes the same raw form ReadRaw returns and drops the bits the depth has no room for: the lowest
// bit counts at 1 bit, the lowest byte at 8.
void BitmapObject::WriteRaw(int x, int y, std::uint32_t raw) {
    uchar* row = Row(y);
    switch (bitsPerPixel) {
        case 1: {
            const uchar bit = uchar(0x80u >> (x % 8));
            // Clears the pixel's bit before setting it, so the seven neighbours in the byte keep
            // their values.
            row[x / 8] = uchar((row[x / 8] & ~bit) | ((raw & 1u) != 0 ? bit : 0));
            break;
        }
        case 8:
            row[x] = uchar(raw);
            break;
        case 24:
            row[3 * x] = uchar(raw);
            row[3 * x + 1] = uchar(raw >> 8);
            row[3 * x + 2] = uchar(raw >> 16);
            break;
        default:
            std::memcpy(row + 4 * x, &raw, 4);
            break;
    }
}

std::uint32_t BitmapObject::ColourOf(std::uint32_t raw) const {
    // An index beyond the palette reads as black instead of reading past the table.
    if (bitsPerPixel <= 8) return raw < palette.size() ? palette[raw] & 0xFFFFFFu : 0;
    return raw & 0xFFFFFFu;
}

// Scans the whole palette; the strict comparison gives a tie to the lowest index, and an empty
// palette gives 0. With black and white, 0x808080 is 49152 from black and 48387 from white, so it
// becomes 1.
std::uint32_t BitmapObject::NearestIndex(std::uint32_t colour) const {
    std::uint32_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::uint32_t index = 0; index < palette.size(); ++index) {
        const int distance = ColourDistance(palette[index], colour);
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

// Shared by the creating functions that need fresh memory. On failure it returns null and leaves
// *handle alone. The result points at the registered object, not the local one moved away, and
// callers use it while they hold the registry lock.
BitmapObject* NewBitmap(int width, int height, int bitsPerPixel, HBITMAP* handle) {
    // The product is taken in 64 bits because two accepted sides can overflow an int: 65536 by
    // 65536 is 2^32, which is over the cap.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        FormatFor(bitsPerPixel) == QImage::Format_Invalid ||
        static_cast<long long>(width) * height > kMaxPixels) {
        return nullptr;
    }
    BitmapObject bitmap;
    bitmap.memory = ClearedImage(width, height, FormatFor(bitsPerPixel));
    if (bitmap.memory.isNull()) return nullptr;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = bitsPerPixel;
    // CreateDIBSection replaces this default with the caller's table.
    if (bitsPerPixel == 1) bitmap.palette = {0x000000u, 0xFFFFFFu};
    *handle = static_cast<HBITMAP>(Register(std::move(bitmap)));
    return LookupAs<BitmapObject>(*handle);
}

}  // namespace gdi

using namespace gdi;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    auto guard = LockRegistry();
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
    HBITMAP handle = nullptr;
    BitmapObject* bitmap = NewBitmap(width, height, int(bitsPerPixel), &handle);
    if (bitmap == nullptr) return nullptr;
    if (bits != nullptr) {
        // The given rows are padded to 16 bits, as CreateBitmap's callers lay them out.
        const int sourceStride = ((width * int(bitsPerPixel) + 15) & ~15) / 8;
        // Copies just the bytes that hold pixels, since source and destination pad differently: 9
        // pixels of 1 bit take 2 bytes in the source row but 4 in the bitmap's. Copying the
        // bitmap's stride would read past the last source row.
        const int rowBytes = (width * int(bitsPerPixel) + 7) / 8;
        for (int y = 0; y < height; ++y) {
            std::memcpy(bitmap->Row(y),
                        static_cast<const uchar*>(bits) + std::size_t(y) * sourceStride, rowBytes);
        }
    }
    return handle;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    auto guard = LockRegistry();
    int bitsPerPixel = 32;  // the screen's depth
    if (dc != nullptr) {
        const BitmapObject* selected = SelectedBitmapOf(dc);
        if (selected == nullptr) return nullptr;
        // Every depth but 1 bit gives a 32-bit bitmap, so an 8 or 24-bit section selected into the
        // context does not pass its depth on.
        bitsPerPixel = selected->bitsPerPixel == 1 ? 1 : 32;
    }
    HBITMAP handle = nullptr;
    return NewBitmap(width, height, bitsPerPixel, &handle) == nullptr ? nullptr : handle;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
    auto guard = LockRegistry();
    // Cleared before any check, so each failing return below leaves the caller a null pointer.
    if (bits != nullptr) *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // The lowest LONG has no positive counterpart, so it is refused before std::abs takes the
    // height.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
        header.biCompression != BI_RGB || header.biHeight == std::numeric_limits<LONG>::min()) {
        return nullptr;
    }
    HBITMAP handle = nullptr;
    BitmapObject* bitmap =
        NewBitmap(header.biWidth, std::abs(header.biHeight), header.biBitCount, &handle);
    if (bitmap == nullptr) return nullptr;
    bitmap->section = true;
    bitmap->bottomUp = header.biHeight > 0;
    if (header.biBitCount <= 8) {
        const DWORD full = 1u << header.biBitCount;
        const DWORD used =
            header.biClrUsed == 0 || header.biClrUsed > full ? full : header.biClrUsed;
        // The palette always gets its full 2 or 256 entries. Those the header does not supply stay
        // black, so each raw value of the depth has a colour.
        bitmap->palette.assign(full, 0);
        const RGBQUAD* colours = ColourTableOf(info);
        for (DWORD index = 0; index < used; ++index)
            bitmap->palette[index] = QuadValue(colours[index]);
    }
    // Taken from the registered bitmap, whose image owns these pixels; the pointer is good only as
    // long as that memory lives.
    if (bits != nullptr) *bits = bitmap->memory.bits();
    return handle;
}

HBITMAP CreateTopDownSection32(int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A height of zero or less becomes 0, which NewBitmap refuses. Negating it instead would turn
    // a negative height into a bottom-up section.
    info.bmiHeader.biHeight = height > 0 ? -height : 0;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// Wraps the caller's pixels without copying, so the buffer must hold height rows of width * 4
// bytes and outlive the bitmap. NewBitmap is bypassed because it allocates, hence the same limits
// are repeated here.
HBITMAP CreateTopDownSection32On(int width, int height, void* bits) {
    auto guard = LockRegistry();
    if (bits == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<long long>(width) * height > kMaxPixels) {
        return nullptr;
    }
    BitmapObject bitmap;
    bitmap.memory = QImage(static_cast<uchar*>(bits), width, height, width * 4, FormatFor(32));
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = 32;
    bitmap.section = true;
    return static_cast<HBITMAP>(Register(std::move(bitmap)));
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
    auto guard = LockRegistry();
    const auto* bitmap = LookupAs<BitmapObject>(object);
    if (bitmap == nullptr) return LogicalRecordOf(object, size, buffer);
    // A section reports the larger record when asked for the size or given room for it; with a
    // smaller buffer it falls back to the plain BITMAP.
    const bool whole = bitmap->section && (buffer == nullptr || size >= int(sizeof(DIBSECTION)));
    const int needed = whole ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
    if (buffer == nullptr) return needed;
    if (size < int(sizeof(BITMAP))) return 0;
    DIBSECTION record{};
    record.dsBm =
        BITMAP{0,
               bitmap->width,
               bitmap->height,
               StrideOf(bitmap->width, bitmap->bitsPerPixel),
               1,
               WORD(bitmap->bitsPerPixel),
               bitmap->section ? const_cast<uchar*>(bitmap->memory.constBits()) : nullptr};
    if (whole) {
        BITMAPINFOHEADER& header = record.dsBmih;
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = bitmap->width;
        header.biHeight = bitmap->bottomUp ? bitmap->height : -bitmap->height;
        header.biPlanes = 1;
        header.biBitCount = WORD(bitmap->bitsPerPixel);
        header.biCompression = BI_RGB;
        header.biSizeImage = DWORD(StrideOf(bitmap->width, bitmap->bitsPerPixel) * bitmap->height);
        header.biClrUsed = DWORD(bitmap->palette.size());
    }
    // The BITMAP is the first member of DIBSECTION, so copying only its size from the front yields
    // a valid short record.
    std::memcpy(buffer, &record, std::size_t(needed));
    return needed;
}

namespace {

void FillQueryHeader(const BitmapObject& bitmap, BITMAPINFOHEADER& header) {
    header.biWidth = bitmap.width;
    header.biHeight = bitmap.height;  // reported bottom-up, as the rows are then given
    header.biPlanes = 1;
    header.biBitCount = WORD(bitmap.bitsPerPixel);
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(StrideOf(bitmap.width, bitmap.bitsPerPixel) * bitmap.height);
    header.biClrUsed = 0;
}

// Writes one row of the bitmap in the requested depth: 24 and 32 bits take any source (32-bit
// sources keep all four bytes into 32 bits); 1 and 8 bits only the same depth.
void ConvertRow(const BitmapObject& bitmap, int y, int bitsPerPixel, uchar* out) {
    if (bitsPerPixel == bitmap.bitsPerPixel) {
        // Equal depths copy the padded row, so the output needs the full stride even where the
        // pixels end earlier.
        std::memcpy(out, bitmap.Row(y), std::size_t(StrideOf(bitmap.width, bitsPerPixel)));
        return;
    }
    for (int x = 0; x < bitmap.width; ++x) {
        // Going through ColourOf resolves palette indexes, so 1 and 8-bit sources arrive here as
        // colours.
        const std::uint32_t colour = bitmap.ColourOf(bitmap.ReadRaw(x, y));
        uchar* pixel = out + x * (bitsPerPixel / 8);
        pixel[0] = uchar(colour);
        pixel[1] = uchar(colour >> 8);
        pixel[2] = uchar(colour >> 16);
        if (bitsPerPixel == 32) pixel[3] = 0;
    }
}

}  // namespace

int GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
    auto guard = LockRegistry();
    const auto* bitmap = LookupAs<BitmapObject>(handle);
    if (bitmap == nullptr || info == nullptr || usage != DIB_RGB_COLORS ||
        LookupAs<DcObject>(dc) == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        return 0;
    }
    BITMAPINFOHEADER& header = info->bmiHeader;
    // A zero bit count without a buffer asks only for the bitmap's format: the header is filled,
    // the colour table is not, and the result is 1 rather than a line count.
    if (bits == nullptr && header.biBitCount == 0) {
        FillQueryHeader(*bitmap, header);
        return 1;
    }
    const int depth = header.biBitCount;
    const bool convertible = depth == 24 || depth == 32 || depth == bitmap->bitsPerPixel;
    // No scaling is done, so width and height must match the bitmap's; the height's sign only
    // chooses the row order.
    if (!convertible || header.biWidth != bitmap->width || header.biHeight == 0 ||
        header.biHeight == std::numeric_limits<LONG>::min() ||
        std::abs(header.biHeight) != bitmap->height) {
        return 0;
    }
    header.biSizeImage = DWORD(StrideOf(bitmap->width, depth) * bitmap->height);
    header.biPlanes = 1;
    header.biCompression = BI_RGB;
    if (depth <= 8) {
        RGBQUAD* colours = ColourTableOf(info);
        // Writes one entry per palette colour behind the header, so the caller must have left room
        // for 2 or 256 of them.
        for (std::size_t index = 0; index < bitmap->palette.size(); ++index) {
            const std::uint32_t entry = bitmap->palette[index];
            colours[index] = RGBQUAD{BYTE(entry), BYTE(entry >> 8), BYTE(entry >> 16), 0};
        }
    }
    // Comes after the header and table are filled, so a call without a buffer still receives both.
    if (bits == nullptr) return int(bitmap->height);
    // Line numbers count from the bottom in a bottom-up request, from the top otherwise.
    const bool bottomUp = header.biHeight > 0;
    // Clamping the start first keeps the unsigned subtraction below from wrapping. With height 10,
    // start 8 and 5 lines, first is 8 and count is 2.
    const UINT first = std::min<UINT>(start, UINT(bitmap->height));
    const UINT count = std::min<UINT>(lines, UINT(bitmap->height) - first);
    const int stride = StrideOf(bitmap->width, depth);
    for (UINT line = 0; line < count; ++line) {
        const int index = int(first + line);
        // In that example a bottom-up request reads rows 1 and 0, a top-down one rows 8 and 9.
        const int y = bottomUp ? bitmap->height - 1 - index : index;
        // The output begins at the buffer's start whatever the first line is, so the buffer holds
        // only the lines asked for.
        ConvertRow(*bitmap, y, depth, static_cast<uchar*>(bits) + std::size_t(line) * stride);
    }
    return int(count);
}
