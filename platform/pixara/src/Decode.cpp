// The format-independent side of Codecs.h: bytes read from memory, a file's format told by its
// first bytes, the bytes handed to that format's decoder, and the plausibility check of sizes.
#include <algorithm>
#include <cstring>

#include "ByteOrder.h"
#include "Codecs.h"

std::size_t ByteSource::Read(void* buffer, long long length) {
    const std::size_t count =
        length <= 0 ? 0 : std::min(static_cast<std::size_t>(length), size - position);
    std::memcpy(buffer, data + position, count);
    position += count;
    return count;
}

PictureFormat SniffFormat(const BYTE* data, std::size_t size) {
    // The length is passed explicitly because the TIFF signatures contain a zero byte, where a
    // string function would stop; testing the size first keeps the comparison inside short data.
    auto startsWith = [&](const char* magic, std::size_t length) {
        return size >= length && std::memcmp(data, magic, length) == 0;
    };
    if (startsWith("BM", 2)) return PictureFormat::Bmp;
    if (startsWith("\xFF\xD8\xFF", 3)) return PictureFormat::Jpeg;
    if (startsWith("\x89PNG\r\n\x1A\n", 8)) return PictureFormat::Png;
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) return PictureFormat::Gif;
    if (startsWith("II*\0", 4) || startsWith("MM\0*", 4)) return PictureFormat::Tiff;
    return PictureFormat::Unknown;
}

bool DecodePicture(const BYTE* data, std::size_t size, CPicture& picture) {
    switch (SniffFormat(data, size)) {
        case PictureFormat::Bmp:
            return DecodeBmp(data, size, picture);
        case PictureFormat::Jpeg:
            return DecodeJpeg(data, size, picture);
        case PictureFormat::Png:
            return DecodePng(data, size, picture);
        case PictureFormat::Gif:
            return DecodeGif(data, size, picture);
        case PictureFormat::Tiff:
            return DecodeTiff(data, size, picture);
        case PictureFormat::Unknown:
            break;
    }
    return false;
}

bool DecodePictureToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                        PictureSize& whole) {
    switch (SniffFormat(data, size)) {
        case PictureFormat::Bmp:
            return DecodeBmpToFit(data, size, box, picture, whole);
        case PictureFormat::Jpeg:
            return DecodeJpegToFit(data, size, box, picture, whole);
        case PictureFormat::Png:
            return DecodePngToFit(data, size, box, picture, whole);
        case PictureFormat::Gif:
            return DecodeGifToFit(data, size, box, picture, whole);
        case PictureFormat::Tiff:
            return DecodeTiffToFit(data, size, box, picture, whole);
        case PictureFormat::Unknown:
            break;
    }
    return false;
}

// The first two bytes choose the byte order for every later read, then the directory's entries are
// searched in order until the tag matches. Offsets count from `tiff`, so for an EXIF block it must
// point at the byte order mark, not at the segment's start.
std::uint32_t ReadTiffTag(const BYTE* tiff, std::size_t size, std::uint16_t tag) {
    if (size < 8) return 0;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
    auto read16 = [&](const BYTE* p) { return little ? ReadLe16(p) : ReadBe16(p); };
    auto read32 = [&](const BYTE* p) { return little ? ReadLe32(p) : ReadBe32(p); };
    if (read16(tiff + 2) != 42) return 0;
    const std::uint32_t directory = read32(tiff + 4);
    // Leaves room for the two-byte entry count; `size` is at least 8 here, so the subtraction
    // cannot wrap.
    if (directory > size - 2) return 0;
    const std::uint32_t entries = read16(tiff + directory);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the two-byte count: with the directory at 8, entry 0 starts
        // at 10 and entry 1 at 22.
        const std::size_t entry = directory + 2 + std::size_t{12} * i;
        // The entry count comes from the file and may claim more than the data holds, so the
        // search ends at the first entry that does not fit.
        if (entry + 12 > size) break;
        if (read16(tiff + entry) != tag) continue;
        switch (read16(tiff + entry + 2)) {
            case 3:  // SHORT
                // A SHORT fills only the first two bytes of the four-byte value field. Big-endian
                // 6 is stored as 00 06 00 00, which read as a LONG would give 393216.
                return read16(tiff + entry + 8);
            case 4:  // LONG
                return read32(tiff + entry + 8);
            default:
                return 0;
        }
    }
    return 0;
}

bool IsPlausibleSize(long long width, long long height, std::size_t bytes,
                     long long pixelsPerByte) {
    // Checked before the product is formed, so only allowed dimensions are multiplied. With 100
    // bytes at 8 pixels a byte, 40 x 20 = 800 passes and 41 x 20 = 820 does not.
    if (!IsAllowedSize(width, height)) return false;
    return width * height <= static_cast<long long>(bytes) * pixelsPerByte;
}
