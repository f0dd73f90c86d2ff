/*
 * Reads and writes uncompressed bitmap files for PixImage. Both file readers go through
 * ReadFileLayout, which fetches the 54 header bytes and has ReadBmpLayout judge them, so the
 * header-only check and the real load apply the same tests. LoadBmpFile then sizes the picture
 * from the layout and reads colour table and rows directly into its memory. BmpFileHeaders goes
 * the other way: it returns only the header bytes and a view of the picture's own rows, so the
 * picture must stay alive and unchanged until the view has been written.
 */
#include "BmpFile.h"

#include "ReadOnlyFile.h"

namespace {

// The top byte is made unsigned before the shift, because a byte of 128 or more shifted by 24 does
// not fit a signed int.
std::uint32_t ReadLe32(const BYTE* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t(bytes[3]) << 24);
}

std::uint16_t ReadLe16(const BYTE* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool IsKnownDepth(INT bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Programs that do not use alpha write 0 there; such a picture is opaque, not invisible.
void MakeOpaqueWhenAlphaUnused(PixImage* image) {
    BYTE* pixels = PixBits(image);
    const std::size_t bytes = static_cast<std::size_t>(PixByteSize(image));
    for (std::size_t i = 3; i < bytes; i += 4)
        if (pixels[i] != 0) return;
    for (std::size_t i = 3; i < bytes; i += 4) pixels[i] = 255;
}

void WriteLe32(std::string& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
}

}  // namespace

bool ReadBmpLayout(const BYTE* headers, std::size_t size, std::uint64_t fileSize,
                   BmpLayout& layout) {
    if (!headers || size < kBmpHeadersSize || headers[0] != 'B' || headers[1] != 'M') return false;
    // The file header takes 14 bytes; the offsets below count from the info header that follows
    // it.
    const BYTE* info = headers + 14;
    if (ReadLe32(info) != 40) return false;
    const auto width = static_cast<std::int32_t>(ReadLe32(info + 4));
    const auto height = static_cast<std::int32_t>(ReadLe32(info + 8));
    const INT bits = ReadLe16(info + 14);
    const std::uint32_t compression = ReadLe32(info + 16);
    const std::uint32_t coloursUsed = ReadLe32(info + 32);
    // INT32_MIN has no positive counterpart in 32 bits, so it could not become a row count.
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    if (!IsKnownDepth(bits) || compression != BI_RGB) return false;
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    // Both factors are below 2^31, so the 64-bit product cannot overflow. 8192 x 4096 is exactly
    // 2^25 and still accepted.
    if (static_cast<std::int64_t>(width) * rows > kMostOwnBitmapPixels) return false;

    DWORD colours = 0;
    if (bits <= 8) {
        // At 4 bits the table holds at most 16 entries, and a stored count of 0 means all 16.
        const DWORD most = 1u << bits;
        if (coloursUsed > most) return false;
        colours = coloursUsed == 0 ? most : coloursUsed;
    } else if (coloursUsed != 0) {
        return false;  // an optional colour table before the pixels: not this reader's layout
    }
    const std::uint64_t dataOffset = kBmpHeadersSize + std::uint64_t{colours} * 4;
    // With a full 8-bit table the pixels must start at 54 + 256 * 4 = 1078, and without a table at
    // 54.
    if (ReadLe32(headers + 10) != dataOffset) return false;
    // Rows are padded to whole groups of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 groups, so 16 bytes.
    const std::uint64_t rowBytes = (std::uint64_t(bits) * std::uint64_t(width) + 31) / 32 * 4;
    const std::uint64_t imageBytes = rowBytes * static_cast<std::uint64_t>(rows);
    // The offset is compared first because the unsigned subtraction would wrap for a shorter file.
    // Extra bytes after the rows are accepted.
    if (fileSize < dataOffset || fileSize - dataOffset < imageBytes) return false;

    // Filled only after the last test, so a refused file leaves the caller's layout as it was.
    layout.width = width;
    layout.height = static_cast<INT>(rows);
    layout.topDown = height < 0;
    layout.bitCount = bits;
    layout.colours = colours;
    layout.rowBytes = rowBytes;
    layout.dataOffset = dataOffset;
    layout.imageBytes = imageBytes;
    return true;
}

namespace {

bool ReadFileLayout(const ReadOnlyFile& file, BmpLayout& layout) {
    std::uint64_t fileSize = 0;
    BYTE headers[kBmpHeadersSize];
    return file.RegularFileSize(fileSize) && fileSize >= kBmpHeadersSize &&
           file.ReadAt(0, headers, kBmpHeadersSize) &&
           ReadBmpLayout(headers, kBmpHeadersSize, fileSize, layout);
}

}  // namespace

bool ReadBmpFileLayout(const std::u16string& path, BmpLayout& layout) {
    return ReadFileLayout(ReadOnlyFile(path), layout);
}

bool LoadBmpFile(const std::u16string& path, PixImage* image) {
    if (!image) return false;
    const ReadOnlyFile file(path);
    BmpLayout layout;
    if (!ReadFileLayout(file, layout)) return false;
    // Rows are read at the file's row length straight into the picture, so its stride must be the
    // same or they would land askew.
    if (!PixSetSize(image, layout.width, layout.height, layout.bitCount) ||
        static_cast<std::uint64_t>(PixStride(image)) != layout.rowBytes)
        return false;
    BITMAPINFOHEADER* header = PixHeader(image);
    if (layout.colours > 0) {
        header->biClrUsed = layout.colours;
        if (!file.ReadAt(kBmpHeadersSize, header + 1, layout.colours * 4)) return false;
    }
    BYTE* pixels = PixBits(image);
    if (!layout.topDown) {
        if (!file.ReadAt(layout.dataOffset, pixels, layout.imageBytes)) return false;
    } else {
        // Rows stored from the top go into the picture from its last row up.
        for (INT row = 0; row < layout.height; ++row) {
            // In a picture of 3 rows, file row 0 goes to picture row 2 and file row 2 to picture
            // row 0.
            BYTE* target = pixels + (layout.height - 1 - row) * layout.rowBytes;
            if (!file.ReadAt(layout.dataOffset + row * layout.rowBytes, target, layout.rowBytes))
                return false;
        }
    }
    if (layout.bitCount == 32) MakeOpaqueWhenAlphaUnused(image);
    return true;
}

std::string BmpFileHeaders(PixImage* image, std::string_view& pixels) {
    const BITMAPINFOHEADER* header = image ? PixHeader(image) : nullptr;
    if (!header || header->biBitCount != 32 || header->biWidth <= 0 || header->biHeight <= 0)
        return {};
    const std::uint64_t imageBytes =
        std::uint64_t(header->biWidth) * 4 * std::uint64_t(header->biHeight);
    std::string bytes;
    bytes.reserve(kBmpHeadersSize);
    bytes += "BM";
    WriteLe32(bytes, static_cast<std::uint32_t>(kBmpHeadersSize + imageBytes));
    WriteLe32(bytes, 0);  // the two reserved words
    WriteLe32(bytes, static_cast<std::uint32_t>(kBmpHeadersSize));
    // The colour count stays 0, which ReadBmpLayout requires at 32 bits.
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = header->biWidth;
    info.biHeight = header->biHeight;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(imageBytes);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    pixels = std::string_view(reinterpret_cast<const char*>(PixBits(image)), imageBytes);
    return bytes;
}
