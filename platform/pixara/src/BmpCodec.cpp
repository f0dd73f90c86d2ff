// Our own reader and writer of Windows bitmaps. The reader takes what cameras, scanners and old
// programs write: the 40-byte header and its V2 to V5 successors, OS/2 1.x and 2.x headers,
// uncompressed rows at 1, 4, 8, 16, 24 and 32 bits (2 bits, of Windows CE only, is refused),
// BI_BITFIELDS (and BI_ALPHABITFIELDS) masks at 16 and 32 bits, RLE8 and RLE4. Every size is
// computed from the header's width, height and depth and checked against the file's real length
// before anything is allocated; biSizeImage is never trusted, a colour table larger than the depth
// allows is refused, and a colour table is read only as far as the file holds it. A caller that
// fits the picture into a much smaller box gets it reduced as its rows are read (ReducedRows.h).
#include <bit>
#include <cstdint>
#include <cstring>

#include "BitmapRows.h"
#include "BmpRle.h"
#include "ByteOrder.h"
#include "Codecs.h"
#include "ReducedRows.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kOs2CoreHeaderBytes = 12;

// Compression values of the header (BI_RGB is win/bitmap.h's).
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kAlphaBitfields = 6;

// One colour channel of a 16- or 32-bit pixel: its mask and how to scale it to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    // The channel's value scaled to 8 bits; 0 for a channel without a mask.
    BYTE Of(std::uint32_t pixel) const {
        if (mask == 0) return 0;
        const std::uint32_t value = (pixel & mask) >> shift;
        if (width >= 8) return static_cast<BYTE>(value >> (width - 8));
        const std::uint32_t top = (1u << width) - 1;
        return static_cast<BYTE>((value * 255 + top / 2) / top);
    }
};

struct BmpLayout {
    std::uint32_t dataOffset = 0;
    std::uint32_t infoSize = 0;
    long long width = 0;
    long long height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t coloursUsed = 0;
    bool os2 = false;            // OS/2 header: compression 3 and 4 mean other things
    std::size_t entryBytes = 4;  // a colour table entry: 3 bytes in OS/2 1.x files
    std::size_t tableOffset = 0;
    std::uint32_t masks[4] = {};  // red, green, blue, alpha
};

bool IsKnownInfoHeaderSize(std::uint32_t size) {
    // OS/2 1.x (12), OS/2 2.x (16 to 64), BITMAPINFOHEADER and its longer successors.
    return size == kOs2CoreHeaderBytes || (size >= 16 && size <= 64) || size == 108 || size == 124;
}

bool IsOs2InfoHeaderSize(std::uint32_t size) {
    return size == kOs2CoreHeaderBytes ||
           (size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56);
}

// The header fields, from a 12-byte OS/2 1.x header or a longer one (fields past a short OS/2
// 2.x header's end keep their defaults).
bool ReadInfoHeader(const BYTE* info, BmpLayout& layout) {
    if (layout.infoSize == kOs2CoreHeaderBytes) {
        layout.width = ReadLe16(info + 4);
        layout.height = ReadLe16(info + 6);
        layout.bits = static_cast<int>(ReadLe16(info + 10));
        layout.entryBytes = 3;
        return true;
    }
    layout.width = static_cast<std::int32_t>(ReadLe32(info + 4));
    const auto rawHeight = static_cast<std::int32_t>(ReadLe32(info + 8));
    if (rawHeight == INT32_MIN) return false;
    layout.topDown = rawHeight < 0;
    layout.height = layout.topDown ? -static_cast<long long>(rawHeight) : rawHeight;
    layout.bits = static_cast<int>(ReadLe16(info + 14));
    if (layout.infoSize >= 20) layout.compression = ReadLe32(info + 16);
    if (layout.infoSize >= 36) layout.coloursUsed = ReadLe32(info + 32);
    return true;
}

// The channel masks: inside a V2 or later header, else just after a 40-byte header (then the
// colour table follows them), else the defaults of uncompressed rows.
bool ReadMasks(const BYTE* data, std::size_t size, BmpLayout& layout) {
    const bool bitfields =
        !layout.os2 && (layout.compression == kBitfields || layout.compression == kAlphaBitfields);
    if (!bitfields) {
        if (layout.bits == 16) {
            const std::uint32_t rgb555[4] = {0x7C00, 0x03E0, 0x001F, 0};
            std::memcpy(layout.masks, rgb555, sizeof rgb555);
        }
        return true;
    }
    if (layout.bits != 16 && layout.bits != 32) return false;
    const std::size_t count = layout.compression == kAlphaBitfields ? 4 : 3;
    const std::size_t at = kFileHeaderBytes + kInfoHeaderBytes;
    if (layout.infoSize == kInfoHeaderBytes) layout.tableOffset += 4 * count;
    if (at + 4 * count > size) return false;
    const std::size_t inHeader = (layout.infoSize - kInfoHeaderBytes) / 4;
    const std::size_t present = layout.infoSize == kInfoHeaderBytes ? count : inHeader;
    for (std::size_t i = 0; i < 4 && i < present; ++i)
        layout.masks[i] = ReadLe32(data + at + 4 * i);
    return true;
}

// The headers, each checked as it is read: kPixLoadOk, or why the file is refused.
INT ReadLayout(const BYTE* data, std::size_t size, BmpLayout& layout) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return kPixLoadNotAPicture;
    if (size < kFileHeaderBytes + kOs2CoreHeaderBytes) return kPixLoadCutShort;
    layout.dataOffset = ReadLe32(data + 10);
    const BYTE* info = data + kFileHeaderBytes;
    layout.infoSize = ReadLe32(info);
    if (!IsKnownInfoHeaderSize(layout.infoSize)) return kPixLoadDamaged;
    if (kFileHeaderBytes + layout.infoSize > size) return kPixLoadCutShort;
    layout.os2 = IsOs2InfoHeaderSize(layout.infoSize);
    layout.tableOffset = kFileHeaderBytes + layout.infoSize;
    if (!ReadInfoHeader(info, layout)) return kPixLoadDamaged;
    if (layout.width >= 1 && layout.height >= 1 && !IsAllowedSize(layout.width, layout.height))
        return kPixLoadTooLarge;
    if (!IsAllowedSize(layout.width, layout.height)) return kPixLoadDamaged;
    if (layout.dataOffset < layout.tableOffset || layout.dataOffset > size) return kPixLoadDamaged;
    return ReadMasks(data, size, layout) ? kPixLoadOk : kPixLoadDamaged;
}

// The colour table of a picture of 8 bits or fewer, with 4-byte entries (OS/2 1.x files hold
// 3-byte ones, widened here): the entries the header names (all the depth allows when it names
// none), as far as they lie before the pixels. Indexes past the table give black.
struct Palette {
    BYTE widened[256][4] = {};
    ColourTable table;
};

void ReadPalette(const BYTE* data, const BmpLayout& layout, Palette& palette) {
    std::size_t count = layout.coloursUsed != 0 ? layout.coloursUsed : 1u << layout.bits;
    const std::size_t room = (layout.dataOffset - layout.tableOffset) / layout.entryBytes;
    if (count > room) count = room;
    const BYTE* entries = data + layout.tableOffset;
    palette.table = ColourTable{entries, static_cast<unsigned>(count)};
    if (layout.entryBytes == 4) return;
    for (std::size_t i = 0; i < count; ++i) std::memcpy(palette.widened[i], entries + 3 * i, 3);
    palette.table.entries = palette.widened[0];
}

// A contiguous mask of at most 32 bits, or none; false for a mask with gaps.
bool MakeChannel(std::uint32_t mask, Channel& channel) {
    channel = Channel{};
    if (mask == 0) return true;
    channel.mask = mask;
    channel.shift = std::countr_zero(mask);
    channel.width = std::popcount(mask);
    return std::countl_zero(mask) + channel.shift + channel.width == 32;
}

// Whether any pixel of the `width` B, G, R, A pixels has an alpha other than 0.
bool UsesAlpha(const BYTE* pixels, INT width) {
    for (INT x = 0; x < width; ++x)
        if (pixels[4 * x + 3] != 0) return true;
    return false;
}

// A 32-bit bitmap whose alpha bytes are all 0 was written without alpha: it is opaque.
void MakeOpaque(CPicture& picture) {
    const PixelView view{picture.m_pixels, picture.m_header->biWidth, picture.m_header->biHeight,
                         picture.m_stride};
    for (INT row = 0; row < view.height; ++row) {
        BYTE* pixel = view.Row(row);
        for (INT x = 0; x < view.width; ++x) pixel[4 * x + 3] = 255;
    }
}

// The picture's rows from the top, for its file rows from the first.
INT ShownRow(const BmpLayout& layout, INT fileRow) {
    return layout.topDown ? fileRow : static_cast<INT>(layout.height) - 1 - fileRow;
}

// Rows of 16- or 32-bit pixels split by their channel masks; without an alpha mask the picture
// is opaque. `alphaUsed` tells whether any alpha is other than 0.
bool DecodeMaskedRows(const BYTE* pixels, const BmpLayout& layout, PictureRows& rows,
                      bool& alphaUsed) {
    Channel channels[4];
    for (int i = 0; i < 4; ++i)
        if (!MakeChannel(layout.masks[i], channels[i])) return false;
    const INT width = static_cast<INT>(layout.width);
    const long long rowBytes = RowBytes(width, layout.bits);
    const std::size_t pixelBytes = static_cast<std::size_t>(layout.bits / 8);
    alphaUsed = channels[3].mask == 0;
    for (INT fileRow = 0; fileRow < layout.height; ++fileRow) {
        const BYTE* source = pixels + fileRow * rowBytes;
        const INT row = ShownRow(layout, fileRow);
        BYTE* target = rows.Row(row);
        BYTE* pixel = target;
        for (INT x = 0; x < width; ++x, source += pixelBytes, pixel += 4) {
            const std::uint32_t value = pixelBytes == 2 ? ReadLe16(source) : ReadLe32(source);
            for (int c = 0; c < 3; ++c) pixel[2 - c] = channels[c].Of(value);
            pixel[3] = channels[3].mask != 0 ? channels[3].Of(value) : 255;
        }
        alphaUsed = alphaUsed || UsesAlpha(target, width);
        rows.Written(row);
    }
    return true;
}

// Uncompressed rows, whose size the caller checked against the data. `alphaUsed` as above.
bool DecodeRows(const BYTE* data, const BmpLayout& layout, PictureRows& rows, bool& alphaUsed) {
    const BYTE* pixels = data + layout.dataOffset;
    if (layout.masks[0] != 0 || layout.masks[1] != 0 || layout.masks[2] != 0)
        return DecodeMaskedRows(pixels, layout, rows, alphaUsed);
    Palette palette;
    if (layout.bits <= 8) ReadPalette(data, layout, palette);
    const INT width = static_cast<INT>(layout.width);
    const long long rowBytes = RowBytes(width, layout.bits);
    alphaUsed = layout.bits != 32;
    for (INT fileRow = 0; fileRow < layout.height; ++fileRow) {
        const INT row = ShownRow(layout, fileRow);
        BYTE* target = rows.Row(row);
        ExpandRowTo32(pixels + fileRow * rowBytes, layout.bits, palette.table, target, width);
        alphaUsed = alphaUsed || UsesAlpha(target, width);
        rows.Written(row);
    }
    return true;
}

// kPixLoadOk for an encoding the reader takes; kPixLoadUnsupported for one it never reads (JPEG,
// PNG and OS/2's RLE24 inside a bitmap, Huffman 1-D, 2 bits a pixel), kPixLoadDamaged for a
// header that contradicts itself.
INT CheckEncoding(const BmpLayout& layout) {
    // A header naming more colours than the depth can index contradicts itself.
    if (layout.bits <= 8 && layout.coloursUsed > 1u << layout.bits) return kPixLoadDamaged;
    bool taken = false;
    switch (layout.compression) {
        case BI_RGB:
            if (layout.bits == 2) return kPixLoadUnsupported;
            taken = IsAllowedDepth(layout.bits);
            break;
        case kRle8:
            taken = layout.bits == 8;
            break;
        case kRle4:
            taken = layout.bits == 4;
            break;
        case kBitfields:  // OS/2 2.x: Huffman 1-D, which nothing writes any more
        case kAlphaBitfields:
            if (layout.os2) return kPixLoadUnsupported;
            taken = true;
            break;
        default:  // JPEG, PNG and OS/2's RLE24 inside a bitmap
            return kPixLoadUnsupported;
    }
    return taken ? kPixLoadOk : kPixLoadDamaged;
}

// Everything DecodeBmp checks before it allocates: kPixLoadOk, or why the file is refused.
INT PlanBmp(const BYTE* data, std::size_t size, BmpLayout& layout) {
    INT fault = ReadLayout(data, size, layout);
    if (fault == kPixLoadOk) fault = CheckEncoding(layout);
    if (fault != kPixLoadOk) return fault;
    const bool rle = layout.compression == kRle8 || layout.compression == kRle4;
    if (rle && !IsPlausibleSize(layout.width, layout.height, size - layout.dataOffset,
                                kBmpRlePixelsPerByte))
        return kPixLoadCutShort;
    if (!rle && RowBytes(layout.width, layout.bits) * layout.height >
                    static_cast<long long>(size - layout.dataOffset))
        return kPixLoadCutShort;
    return kPixLoadOk;
}

}  // namespace

INT DiagnoseBmp(const BYTE* data, std::size_t size) {
    BmpLayout layout;
    const INT fault = PlanBmp(data, size, layout);
    return fault == kPixLoadOk ? kPixLoadDamaged : fault;
}

bool DecodeBmp(const BYTE* data, std::size_t size, CPicture& picture) {
    PictureSize whole;
    return DecodeBmpToFit(data, size, PictureSize{}, picture, whole);
}

bool DecodeBmpToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                    PictureSize& whole) {
    BmpLayout layout;
    if (PlanBmp(data, size, layout) != kPixLoadOk) return false;
    const PictureSize shown{static_cast<INT>(layout.width), static_cast<INT>(layout.height)};
    PictureRows rows;
    if (!rows.Start(shown, ReductionFactorToFit(shown, box), true, picture)) return false;
    bool alphaUsed = true;
    const bool rle = layout.compression == kRle8 || layout.compression == kRle4;
    if (rle) {
        Palette palette;
        ReadPalette(data, layout, palette);
        if (!DecodeBmpRle(data + layout.dataOffset, size - layout.dataOffset, layout.bits,
                          palette.table, layout.topDown, shown, rows))
            return false;
    } else if (!DecodeRows(data, layout, rows, alphaUsed)) {
        return false;
    }
    rows.Finish();
    if (!alphaUsed) MakeOpaque(picture);
    whole = shown;
    return true;
}

bool EncodeBmp(const PixelView& view, std::vector<BYTE>& bytes) {
    const std::size_t rowBytes = static_cast<std::size_t>(view.width) * 4;
    const std::size_t pixelBytes = rowBytes * view.height;
    const std::size_t headerBytes = kFileHeaderBytes + kInfoHeaderBytes;
    if (pixelBytes + headerBytes > UINT32_MAX) return false;
    bytes.assign(headerBytes + pixelBytes, 0);
    BYTE* file = bytes.data();
    file[0] = 'B';
    file[1] = 'M';
    WriteLe32(file + 2, static_cast<std::uint32_t>(bytes.size()));
    WriteLe32(file + 10, static_cast<std::uint32_t>(headerBytes));
    BYTE* info = file + kFileHeaderBytes;
    WriteLe32(info, kInfoHeaderBytes);
    WriteLe32(info + 4, static_cast<std::uint32_t>(view.width));
    WriteLe32(info + 8, static_cast<std::uint32_t>(view.height));
    WriteLe16(info + 12, 1);
    WriteLe16(info + 14, 32);
    WriteLe32(info + 16, BI_RGB);
    WriteLe32(info + 20, static_cast<std::uint32_t>(pixelBytes));
    for (INT row = 0; row < view.height; ++row)
        std::memcpy(file + headerBytes + row * rowBytes, view.Row(row), rowBytes);
    return true;
}
