// Why a picture file's bytes do not decode, told from the data after a decoder refused them: the
// format, the size its header claims, the kind of data, and whether the data ends before the
// picture does (the format's end marker is missing).
#include <algorithm>
#include <cstring>

#include "ByteOrder.h"
#include "Codecs.h"

namespace {

bool ClaimsTooMany(long long width, long long height) {
    return width >= 1 && height >= 1 && !IsAllowedSize(width, height);
}

bool EndsWith(const BYTE* data, std::size_t size, const char* marker, std::size_t length) {
    return size >= length && std::memcmp(data + size - length, marker, length) == 0;
}

INT DiagnoseJpeg(const BYTE* data, std::size_t size) {
    const JpegFrame frame = ReadJpegFrame(data, size);
    if (frame.precision != 0 && frame.precision != kJpegReadablePrecision)
        return kPixLoadUnsupported;
    if (ClaimsTooMany(frame.width, frame.height) ||
        (frame.progressive && frame.coefficientBytes > kPixMaxJpegCoefficientBytes))
        return kPixLoadTooLarge;
    return EndsWith(data, size, "\xFF\xD9", 2) ? kPixLoadDamaged : kPixLoadCutShort;
}

// The IHDR chunk comes first, at byte 8; the IEND chunk, with its checksum, last.
INT DiagnosePng(const BYTE* data, std::size_t size) {
    constexpr std::size_t kIhdrData = 16;
    if (size >= kIhdrData + 8 &&
        ClaimsTooMany(ReadBe32(data + kIhdrData), ReadBe32(data + kIhdrData + 4)))
        return kPixLoadTooLarge;
    return EndsWith(data, size, "IEND\xAE\x42\x60\x82", 8) ? kPixLoadDamaged : kPixLoadCutShort;
}

// The logical screen's size at byte 6; the trailer byte 0x3B last.
INT DiagnoseGif(const BYTE* data, std::size_t size) {
    if (size >= 10 && ClaimsTooMany(ReadLe16(data + 6), ReadLe16(data + 8)))
        return kPixLoadTooLarge;
    return EndsWith(data, size, "\x3B", 1) ? kPixLoadDamaged : kPixLoadCutShort;
}

// The size in the first directory (ImageWidth, ImageLength); its offset at byte 4: a directory
// past the end was cut off.
INT DiagnoseTiff(const BYTE* data, std::size_t size) {
    if (ClaimsTooMany(ReadTiffTag(data, size, 256), ReadTiffTag(data, size, 257)))
        return kPixLoadTooLarge;
    if (size < 8) return kPixLoadCutShort;
    const bool little = data[0] == 'I';
    const std::uint32_t directory = little ? ReadLe32(data + 4) : ReadBe32(data + 4);
    return std::size_t{directory} + 2 > size ? kPixLoadCutShort : kPixLoadDamaged;
}

}  // namespace

INT DiagnosePicture(const BYTE* data, std::size_t size) {
    if (size == 0) return kPixLoadCutShort;
    switch (SniffFormat(data, size)) {
        case PictureFormat::Bmp:
            return DiagnoseBmp(data, size);
        case PictureFormat::Jpeg:
            return DiagnoseJpeg(data, size);
        case PictureFormat::Png:
            return DiagnosePng(data, size);
        case PictureFormat::Gif:
            return DiagnoseGif(data, size);
        case PictureFormat::Tiff:
            return DiagnoseTiff(data, size);
        case PictureFormat::Unknown:
            break;
    }
    return kPixLoadNotAPicture;
}
