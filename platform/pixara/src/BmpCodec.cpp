// Our own reader and writer of uncompressed Windows bitmaps. Every size is computed from the
// header's width, height and depth and checked against the file's real length; biSizeImage is
// never trusted, and a colour table larger than the depth allows is refused.
#include <cstdint>
#include <cstring>

#include "BitmapRows.h"
#include "ByteOrder.h"
#include "Codecs.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;

bool IsKnownInfoHeaderSize(std::uint32_t size) {
    // BITMAPINFOHEADER and its longer successors, which start with the same fields.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// A 32-bit bitmap whose alpha bytes are all 0 was written without alpha: it is opaque.
void MakeOpaqueWhenAlphaUnused(const PixelView& view) {
    for (INT row = 0; row < view.height; ++row) {
        const BYTE* pixel = view.Row(row);
        for (INT x = 0; x < view.width; ++x)
            if (pixel[4 * x + 3] != 0) return;
    }
    for (INT row = 0; row < view.height; ++row) {
        BYTE* pixel = view.Row(row);
        for (INT x = 0; x < view.width; ++x) pixel[4 * x + 3] = 255;
    }
}

}  // namespace

bool DecodeBmp(const BYTE* data, std::size_t size, CPicture& picture) {
    if (size < kFileHeaderBytes + kInfoHeaderBytes || data[0] != 'B' || data[1] != 'M')
        return false;
    const std::uint32_t dataOffset = ReadLe32(data + 10);
    const BYTE* info = data + kFileHeaderBytes;
    const std::uint32_t infoSize = ReadLe32(info);
    const auto width = static_cast<std::int32_t>(ReadLe32(info + 4));
    const auto rawHeight = static_cast<std::int32_t>(ReadLe32(info + 8));
    const int bits = static_cast<int>(ReadLe16(info + 14));
    const std::uint32_t compression = ReadLe32(info + 16);
    const std::uint32_t coloursUsed = ReadLe32(info + 32);
    if (!IsKnownInfoHeaderSize(infoSize) || compression != BI_RGB || !IsAllowedDepth(bits))
        return false;
    if (rawHeight == INT32_MIN || width <= 0 || rawHeight == 0) return false;
    const long long height = rawHeight < 0 ? -static_cast<long long>(rawHeight) : rawHeight;
    if (!IsAllowedSize(width, height)) return false;

    const std::size_t tableOffset = kFileHeaderBytes + infoSize;
    ColourTable table;
    if (bits <= 8) {
        const unsigned capacity = 1u << bits;
        if (coloursUsed > capacity) return false;
        table.count = coloursUsed != 0 ? coloursUsed : capacity;
        if (tableOffset + 4 * std::size_t{table.count} > size) return false;
        table.entries = data + tableOffset;
    }
    const long long rowBytes = RowBytes(width, bits);
    if (dataOffset < tableOffset || dataOffset > size) return false;
    if (rowBytes * height > static_cast<long long>(size - dataOffset)) return false;

    if (!picture.Create(width, static_cast<INT>(height), 32)) return false;
    const PixelView view{picture.m_pixels, width, static_cast<INT>(height), picture.m_stride};
    for (INT fileRow = 0; fileRow < view.height; ++fileRow) {
        const INT row = rawHeight > 0 ? fileRow : view.height - 1 - fileRow;
        ExpandRowTo32(data + dataOffset + fileRow * rowBytes, bits, table, view.Row(row), width);
    }
    if (bits == 32) MakeOpaqueWhenAlphaUnused(view);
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
