/*
 * Copies GDI bitmaps into plain memory and builds them again from it. ReadBitmapBits fills a
 * BitmapBits with size, depth, pixels and colours, and MakeBitmap makes a bitmap of the same kind
 * from one, so the two in turn give an independent copy. Rows run top-down throughout, which the
 * negative heights in the headers ask for.
 */
#include "BitmapBits.h"

#include <algorithm>
#include <cstring>

namespace vclgraphics {
namespace {

// BITMAPINFO declares room for a single colour. This has the same layout with space for the 256
// that an 8-bit bitmap needs.
struct InfoWithColours {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

BITMAPINFO* AsInfo(InfoWithColours& info) {
    return reinterpret_cast<BITMAPINFO*>(&info);
}

}  // namespace

bool ReadBitmapBits(HBITMAP handle, BitmapBits& out) {
    DIBSECTION record{};
    const int size = GetObject(handle, sizeof(record), &record);
    if (size == 0) return false;
    out.width = record.dsBm.bmWidth;
    out.height = record.dsBm.bmHeight;
    out.bitsPerPixel = record.dsBm.bmBitsPixel;
    out.section = size == int(sizeof(DIBSECTION));
    InfoWithColours info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = out.width;
    info.header.biHeight = -out.height;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(out.bitsPerPixel);
    out.rows.assign(std::size_t(out.Stride()) * std::size_t(out.height), 0);
    const HDC dc = CreateCompatibleDC(nullptr);
    const int lines =
        GetDIBits(dc, handle, 0, UINT(out.height), out.rows.data(), AsInfo(info), DIB_RGB_COLORS);
    DeleteDC(dc);
    // A short read counts as failure, though out has been partly filled by then.
    if (lines != out.height) return false;
    out.palette.clear();
    // The table has one entry per pixel value: 2 at 1 bit, 256 at 8 bits.
    if (out.bitsPerPixel <= 8)
        out.palette.assign(info.colours, info.colours + (1 << out.bitsPerPixel));
    return true;
}

HBITMAP MakeSection(int width, int height, int bitsPerPixel, const std::vector<RGBQUAD>& palette,
                    void** bits) {
    InfoWithColours info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bitsPerPixel);
    // Capped at the size of the colours array, which the copy below would otherwise overrun.
    info.header.biClrUsed = DWORD(std::min<std::size_t>(palette.size(), 256));
    std::copy_n(palette.begin(), info.header.biClrUsed, info.colours);
    return CreateDIBSection(nullptr, AsInfo(info), DIB_RGB_COLORS, bits, nullptr, 0);
}

HBITMAP MakeBitmap(const BitmapBits& bits) {
    if (bits.section) {
        void* memory = nullptr;
        const HBITMAP handle =
            MakeSection(bits.width, bits.height, bits.bitsPerPixel, bits.palette, &memory);
        if (handle != nullptr) std::memcpy(memory, bits.rows.data(), bits.rows.size());
        return handle;
    }
    // Device-dependent bitmaps take rows padded to 16 bits.
    const int packedStride = ((bits.width * bits.bitsPerPixel + 15) & ~15) / 8;
    std::vector<std::uint8_t> packed(std::size_t(packedStride) * std::size_t(bits.height));
    // A row 10 pixels wide at 24 bits takes 30 bytes here but 32 when padded to 32 bits, so rows
    // are copied singly, leaving the extra padding behind.
    for (int y = 0; y < bits.height; ++y) {
        std::memcpy(packed.data() + std::size_t(y) * packedStride,
                    bits.rows.data() + std::size_t(y) * bits.Stride(), std::size_t(packedStride));
    }
    return CreateBitmap(bits.width, bits.height, 1, UINT(bits.bitsPerPixel), packed.data());
}

std::vector<RGBQUAD> DefaultPalette(int bitsPerPixel) {
    if (bitsPerPixel == 1) return {{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::vector<RGBQUAD> palette;
    // A cube of 6 levels per channel, 51 apart from 0 to 255, gives 216 colours; the index is red
    // * 36 + green * 6 + blue.
    for (int red = 0; red < 6; ++red)
        for (int green = 0; green < 6; ++green)
            for (int blue = 0; blue < 6; ++blue)
                palette.push_back({BYTE(blue * 51), BYTE(green * 51), BYTE(red * 51), 0});
    // Forty greys, from 6 to 248, fill the table to 256. Black and white are already in the cube.
    for (int grey = 1; palette.size() < 256; ++grey) {
        const auto level = BYTE(grey * 255 / 41);
        palette.push_back({level, level, level, 0});
    }
    return palette;
}

}  // namespace vclgraphics
