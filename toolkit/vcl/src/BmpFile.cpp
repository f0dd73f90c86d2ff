/*
 * Turns the bytes of a BMP file into a BitmapBits and back. Reading takes the rest of the stream
 * into memory, checks the headers against the bytes it really got, and only then fills the
 * caller's structure, so a false return leaves that structure as it was. Rows come out top-down
 * whatever their order in the file. Writing builds the whole file in one buffer and hands it to
 * the stream in a single call.
 */
#include "BmpFile.h"

#include <cstring>
#include <limits>

namespace vclgraphics {
namespace {

constexpr int kFileHeaderSize = 14;
// Caps width times height at 268,435,456 pixels, which is 1 GiB of rows at 32 bits.
constexpr long long kMaxPixels = 1LL << 28;

// Starts at the highest byte and shifts down, so the bytes 36 00 00 00 give 0x36 whatever the
// host's byte order. The caller must know that the bytes exist, and count may not exceed 4.
std::uint32_t ReadLe(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int index = count - 1; index >= 0; --index) value = (value << 8) | bytes[index];
    return value;
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int count) {
    for (int index = 0; index < count; ++index) out.push_back(std::uint8_t(value >> (8 * index)));
}

// Gives an empty vector both when nothing is left and when more than 1 GiB is left; ReadBmp turns
// either into false by its size check.
std::vector<std::uint8_t> RestOf(TStream& stream) {
    const std::int64_t remaining = stream.Size() - stream.Position();
    if (remaining <= 0 || remaining > (std::int64_t(1) << 30)) return {};
    std::vector<std::uint8_t> bytes(std::size_t(remaining), 0);
    // A short read trims the buffer to what arrived, so the later size checks count real bytes.
    bytes.resize(std::size_t(stream.Read(bytes.data(), remaining)));
    return bytes;
}

// Widens 4-bit rows into 8-bit ones.
std::vector<std::uint8_t> WidenNibbles(const std::uint8_t* rows, int width, int height,
                                       int sourceStride) {
    const int stride = StrideOf(width, 8);
    std::vector<std::uint8_t> wide(std::size_t(stride) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Two pixels share a byte with the left one in the high half: 0x3A gives 3 at x 0 and
            // 10 at x 1.
            const std::uint8_t pair = rows[std::size_t(y) * sourceStride + std::size_t(x / 2)];
            wide[std::size_t(y) * stride + std::size_t(x)] =
                std::uint8_t(x % 2 == 0 ? pair >> 4 : pair & 0x0F);
        }
    }
    return wide;
}

}  // namespace

bool ReadBmp(TStream& stream, BitmapBits& bits) {
    const std::vector<std::uint8_t> file = RestOf(stream);
    // The fixed-offset reads below stay within these 54 bytes, the 14-byte file header and the
    // 40-byte info header.
    if (file.size() < kFileHeaderSize + sizeof(BITMAPINFOHEADER) || file[0] != 'B' ||
        file[1] != 'M')
        return false;
    const std::uint8_t* header = file.data() + kFileHeaderSize;
    const std::uint32_t headerSize = ReadLe(header, 4);
    const auto width = std::int32_t(ReadLe(header + 4, 4));
    const auto height = std::int32_t(ReadLe(header + 8, 4));
    const std::uint32_t planes = ReadLe(header + 12, 2);
    const int depth = int(ReadLe(header + 14, 2));
    const std::uint32_t compression = ReadLe(header + 16, 4);
    const std::uint32_t coloursUsed = ReadLe(header + 32, 4);
    const std::uint32_t offset = ReadLe(file.data() + 10, 4);
    const bool knownDepth = depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32;
    // The smallest 32-bit height has no positive counterpart, so it must be refused before the
    // negation below. The width limit keeps width times 32 within an int when the stride is
    // computed.
    if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > file.size() || planes != 1 ||
        !knownDepth || compression != BI_RGB || width <= 0 || width > (1 << 24) || height == 0 ||
        height == std::numeric_limits<std::int32_t>::min()) {
        return false;
    }
    const int rows = height < 0 ? -height : height;
    if (static_cast<long long>(width) * rows > kMaxPixels) return false;
    // A colour count of zero means a full table, 256 entries at 8 bits for example. Above 8 bits a
    // stated count is ignored.
    const std::uint32_t tableSize = depth <= 8 ? (coloursUsed == 0 ? 1u << depth : coloursUsed) : 0;
    const std::size_t tableStart = kFileHeaderSize + std::size_t(headerSize);
    const int stride = StrideOf(width, depth);
    const std::size_t rowBytes = std::size_t(stride) * std::size_t(rows);
    // The offset is compared with the size before it is subtracted, since the unsigned difference
    // would wrap for an offset past the end.
    if (tableSize > (1u << (depth <= 8 ? depth : 0)) ||
        tableStart + std::size_t(tableSize) * 4 > file.size() || offset > file.size() ||
        file.size() - offset < rowBytes) {
        return false;
    }
    bits.width = width;
    bits.height = rows;
    bits.section = true;
    // 4-bit images get 256 entries because their pixels end up 8 bits wide. Entries beyond the
    // stored table stay black.
    bits.palette.assign(depth <= 8 ? std::size_t(1) << (depth == 4 ? 8 : depth) : 0,
                        RGBQUAD{0, 0, 0, 0});
    for (std::uint32_t index = 0; index < tableSize; ++index) {
        const std::uint8_t* entry = file.data() + tableStart + 4 * index;
        bits.palette[index] = RGBQUAD{entry[0], entry[1], entry[2], 0};
    }
    std::vector<std::uint8_t> topDown(rowBytes);
    for (int y = 0; y < rows; ++y) {
        // A positive height means bottom-up storage: of 3 rows, y 0 then takes stored row 2.
        const int stored = height > 0 ? rows - 1 - y : y;
        std::memcpy(topDown.data() + std::size_t(y) * stride,
                    file.data() + offset + std::size_t(stored) * stride, std::size_t(stride));
    }
    bits.bitsPerPixel = depth == 4 ? 8 : depth;
    bits.rows = depth == 4 ? WidenNibbles(topDown.data(), width, rows, stride) : std::move(topDown);
    return true;
}

// Expects bits.rows to hold height top-down rows of Stride() bytes, and the palette to be the
// table the depth calls for, since its size is written as the colour count.
void WriteBmp(TStream& stream, const BitmapBits& bits) {
    const int stride = bits.Stride();
    const auto tableBytes = std::uint32_t(bits.palette.size() * 4);
    // With 256 palette entries the pixels start at 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = kFileHeaderSize + sizeof(BITMAPINFOHEADER) + tableBytes;
    const auto imageBytes = std::uint32_t(std::size_t(stride) * std::size_t(bits.height));
    std::vector<std::uint8_t> out;
    out.reserve(offset + imageBytes);
    out.push_back('B');
    out.push_back('M');
    PutLe(out, offset + imageBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, sizeof(BITMAPINFOHEADER), 4);
    PutLe(out, std::uint32_t(bits.width), 4);
    PutLe(out, std::uint32_t(bits.height), 4);  // bottom-up
    PutLe(out, 1, 2);
    PutLe(out, std::uint32_t(bits.bitsPerPixel), 2);
    PutLe(out, BI_RGB, 4);
    PutLe(out, imageBytes, 4);
    PutLe(out, 3780, 4);  // 96 pixels per inch
    PutLe(out, 3780, 4);
    PutLe(out, std::uint32_t(bits.palette.size()), 4);
    PutLe(out, 0, 4);
    for (const RGBQUAD& entry : bits.palette) {
        out.insert(out.end(), {entry.rgbBlue, entry.rgbGreen, entry.rgbRed, 0});
    }
    // The positive height in the header promises bottom-up rows, so the last row goes out first.
    for (int y = bits.height - 1; y >= 0; --y) {
        const auto* row = bits.rows.data() + std::size_t(y) * stride;
        out.insert(out.end(), row, row + stride);
    }
    stream.WriteBuffer(out.data(), std::int64_t(out.size()));
}

}  // namespace vclgraphics
