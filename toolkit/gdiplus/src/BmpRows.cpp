#include "BmpRows.h"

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

// The magnitude of a signed 32-bit field (a negative height marks rows stored top-down).
std::uint64_t Magnitude(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint64_t>(
        std::llabs(static_cast<std::int32_t>(Unsigned(bytes, offset, 4))));
}

}  // namespace

bool BmpRowsBeyondFile(std::string_view bytes) {
    constexpr std::size_t kInfoHeaderEnd = 54;
    if (bytes.size() < kInfoHeaderEnd || !bytes.starts_with("BM") || Unsigned(bytes, 14, 4) < 40)
        return false;
    const std::uint32_t compression = Unsigned(bytes, 30, 4);
    constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return false;
    const std::uint64_t pixelOffset = Unsigned(bytes, 10, 4);
    if (pixelOffset > bytes.size()) return true;
    const std::uint64_t width = Magnitude(bytes, 18);
    const std::uint64_t height = Magnitude(bytes, 22);
    const std::uint64_t depth = Unsigned(bytes, 28, 2);
    // Below 2^47 bits a row; its size times the height may not fit in 64 bits.
    const std::uint64_t stride = (width * depth + 31) / 32 * 4;
    std::uint64_t pixelBytes = 0;
    if (__builtin_mul_overflow(stride, height, &pixelBytes)) return true;
    return pixelBytes > bytes.size() - pixelOffset;
}

}  // namespace gdiplus
