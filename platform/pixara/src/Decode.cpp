// The format-independent side of Codecs.h: bytes read from memory, a file's format told by its
// first bytes, the bytes handed to that format's decoder, and the plausibility check of sizes.
#include <algorithm>
#include <cstring>

#include "Codecs.h"

std::size_t ByteSource::Read(void* buffer, long long length) {
    const std::size_t count =
        length <= 0 ? 0 : std::min(static_cast<std::size_t>(length), size - position);
    std::memcpy(buffer, data + position, count);
    position += count;
    return count;
}

PictureFormat SniffFormat(const BYTE* data, std::size_t size) {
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
    if (SniffFormat(data, size) == PictureFormat::Jpeg)
        return DecodeJpegToFit(data, size, box, picture, whole);
    if (!DecodePicture(data, size, picture)) return false;
    whole = {picture.m_header->biWidth, picture.m_header->biHeight};
    return true;
}

bool IsPlausibleSize(long long width, long long height, std::size_t bytes,
                     long long pixelsPerByte) {
    if (!IsAllowedSize(width, height)) return false;
    return width * height <= static_cast<long long>(bytes) * pixelsPerByte;
}
