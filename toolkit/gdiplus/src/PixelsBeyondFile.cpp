#include "PixelsBeyondFile.h"

#include <cstdint>
#include <cstdlib>

namespace gdiplus {

namespace {

std::uint32_t Unsigned(std::string_view bytes, std::size_t offset, int count) {
    std::uint32_t value = 0;
    for (int index = count - 1; index >= 0; --index)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + index]);
    return value;
}

// The magnitude of a signed field of `count` bytes (a negative height marks rows stored top-down).
std::uint64_t Magnitude(std::string_view bytes, std::size_t offset, int count) {
    const std::uint32_t value = Unsigned(bytes, offset, count);
    const std::int64_t signedValue =
        count == 2 ? std::int64_t(std::int16_t(value)) : std::int64_t(std::int32_t(value));
    return static_cast<std::uint64_t>(std::llabs(signedValue));
}

// The header sizes Qt reads in the Windows layout (32-bit width and height, a compression
// field); it reads a header of any other size in the old OS/2 layout of 12 bytes (16-bit width
// and height, always uncompressed).
bool IsWindowsHeader(std::uint32_t headerSize) {
    return headerSize == 40 || headerSize == 64 || headerSize == 108 || headerSize == 124;
}

struct Rows {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t depth = 0;
};

// The rows an uncompressed header announces; false for a compressed one or a header the bytes
// do not hold.
bool AnnouncedRows(std::string_view bytes, Rows& rows) {
    constexpr std::size_t kWindowsHeaderEnd = 54, kOs2HeaderEnd = 26;
    if (bytes.size() < kOs2HeaderEnd) return false;
    if (!IsWindowsHeader(Unsigned(bytes, 14, 4))) {
        rows = {Magnitude(bytes, 18, 2), Magnitude(bytes, 20, 2), Unsigned(bytes, 24, 2)};
        return true;
    }
    if (bytes.size() < kWindowsHeaderEnd) return false;
    const std::uint32_t compression = Unsigned(bytes, 30, 4);
    constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return false;
    rows = {Magnitude(bytes, 18, 4), Magnitude(bytes, 22, 4), Unsigned(bytes, 28, 2)};
    return true;
}

}  // namespace

bool BmpRowsBeyondFile(std::string_view bytes) {
    Rows rows;
    if (!bytes.starts_with("BM") || !AnnouncedRows(bytes, rows)) return false;
    const std::uint64_t pixelOffset = Unsigned(bytes, 10, 4);
    if (pixelOffset > bytes.size()) return true;
    // Below 2^47 bits a row; its size times the height may not fit in 64 bits.
    const std::uint64_t stride = (rows.width * rows.depth + 31) / 32 * 4;
    std::uint64_t pixelBytes = 0;
    if (__builtin_mul_overflow(stride, rows.height, &pixelBytes)) return true;
    return pixelBytes > bytes.size() - pixelOffset;
}

bool GifScreenBeyondFile(std::string_view bytes) {
    constexpr std::uint64_t kPixelsPerByte = 4096;
    constexpr std::size_t kScreenEnd = 10;
    if (bytes.size() < kScreenEnd || !(bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")))
        return false;
    const std::uint64_t pixels = std::uint64_t(Unsigned(bytes, 6, 2)) * Unsigned(bytes, 8, 2);
    return pixels > kPixelsPerByte * bytes.size();
}

}  // namespace gdiplus
