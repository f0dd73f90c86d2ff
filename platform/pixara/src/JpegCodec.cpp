// JPEG through TurboJPEG. Decoding goes straight into the picture's bottom-up B, G, R, A rows
// (CMYK streams through an ink buffer) and stops at the first warning (a truncated or corrupt
// stream is a failure, not a grey picture); progressive streams with an absurd number of scans
// are refused. Photos are turned upright by their EXIF orientation. A caller that will fit the
// picture into a smaller box can have it decoded reduced: the entropy decoding stays, the inverse
// transforms, the colour conversion and the memory shrink. A progressive stream's scans each
// refine the whole picture, so its decoder holds the coefficients of the whole picture whatever
// size it comes out at: they are held to kPixMaxJpegCoefficientBytes.
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ByteOrder.h"
#include "Codecs.h"

namespace {

// A Huffman-coded JPEG spends at least one bit on every 8 x 8 block; allow four times that.
constexpr long long kJpegPixelsPerByte = 2048;
// The first scan of a progressive JPEG spends at least one bit on every block of every
// component, whose coefficients take 128 bytes; allow twice that.
constexpr long long kJpegCoefficientBytesPerByte = 2048;

struct TjHandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleCloser>;

int ReadTiffOrientation(const BYTE* tiff, std::size_t size) {
    const std::uint32_t value = ReadTiffTag(tiff, size, 0x0112);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

// Decodes a CMYK or YCCK stream (print workflows) through TurboJPEG's CMYK output, whose values
// are stored inverted as Adobe writes them: each colour is its inverted ink times the inverted
// black.
bool DecodeCmyk(tjhandle handle, const BYTE* data, std::size_t size, CPicture& picture, int flags) {
    const INT width = picture.m_header->biWidth, height = picture.m_header->biHeight;
    std::vector<BYTE> inks(static_cast<std::size_t>(width) * height * 4);
    if (tjDecompress2(handle, data, static_cast<unsigned long>(size), inks.data(), width, width * 4,
                      height, TJPF_CMYK, flags) != 0)
        return false;
    for (INT row = 0; row < height; ++row) {
        const BYTE* ink = inks.data() + static_cast<std::size_t>(row) * width * 4;
        BYTE* pixel = picture.m_pixels + static_cast<std::size_t>(row) * picture.m_stride;
        for (INT x = 0; x < width; ++x, ink += 4, pixel += 4) {
            pixel[0] = static_cast<BYTE>(ink[2] * ink[3] / 255);
            pixel[1] = static_cast<BYTE>(ink[1] * ink[3] / 255);
            pixel[2] = static_cast<BYTE>(ink[0] * ink[3] / 255);
            pixel[3] = 255;
        }
    }
    return true;
}

// True when the picture already holds a 32-bit buffer of width x height pixels with the stride
// this library gives it, into which a decode can go directly.
bool HasBuffer32(PixImage& picture, int width, int height) {
    PictureShape shape;
    return ShapeOf(&picture, shape) && shape.width == width && shape.height == height &&
           shape.bits == 32 && shape.stride == RowBytes(width, 32);
}

// The most TurboJPEG's scaled decoding may reduce an upright picture by for `box`: the smallest
// of 1/8, 1/4 and 1/2 that leaves it at least as wide as the box or at least as high (then its
// fit into the box, limited by that side, is no larger than the reduced picture); 1/1 when none
// does or the box is empty. Every TurboJPEG has these three scales.
tjscalingfactor ReductionToFit(PictureSize upright, PictureSize box) {
    if (box.width < 1 || box.height < 1) return {1, 1};
    for (const tjscalingfactor scale : {tjscalingfactor{1, 8}, {1, 4}, {1, 2}}) {
        const bool wideEnough =
            static_cast<long long>(upright.width) * scale.num >= 1LL * box.width * scale.denom;
        const bool highEnough =
            static_cast<long long>(upright.height) * scale.num >= 1LL * box.height * scale.denom;
        if (wideEnough || highEnough) return scale;
    }
    return {1, 1};
}

// The coefficients a progressive JPEG's decoder holds are within the library's bound and what the
// data can code.
bool IsPlausibleProgressive(const JpegFrame& frame, std::size_t size) {
    return frame.coefficientBytes > 0 && frame.coefficientBytes <= kPixMaxJpegCoefficientBytes &&
           frame.coefficientBytes <= static_cast<long long>(size) * kJpegCoefficientBytesPerByte;
}

// The bytes of coefficients of the whole picture of a frame header of `length` bytes, as a
// decoder holds them: 64 two-byte coefficients for each 8 x 8 block of each component, whose
// blocks are as many as its sampling factors (relative to the largest) give it, rounded up to
// whole groups of blocks. 0 for a header without components or with a factor outside 1 to 4.
long long CoefficientBytes(const BYTE* segment, std::size_t length, long long width,
                           long long height) {
    constexpr std::size_t kComponents = 5;  // after the precision and the size
    if (length < kComponents + 1) return 0;
    const std::size_t count = segment[kComponents];
    if (count == 0 || length < kComponents + 1 + 3 * count) return 0;
    const BYTE* components = segment + kComponents + 1;
    int most[2] = {1, 1};
    for (std::size_t i = 0; i < count; ++i) {
        const int across = components[3 * i + 1] >> 4, down = components[3 * i + 1] & 15;
        if (across < 1 || across > 4 || down < 1 || down > 4) return 0;
        most[0] = std::max(most[0], across);
        most[1] = std::max(most[1], down);
    }
    const auto blocks = [](long long side, int factor, int largest) {
        const long long count = (side * factor + 8LL * largest - 1) / (8LL * largest);
        return (count + factor - 1) / factor * factor;
    };
    long long bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int across = components[3 * i + 1] >> 4, down = components[3 * i + 1] & 15;
        bytes += blocks(width, across, most[0]) * blocks(height, down, most[1]) * 128;
    }
    return bytes;
}

}  // namespace

// Calls `visit(marker, segment, segmentSize)` for each segment with a length before the image
// data, in order, until it answers true.
template <typename Visitor>
void VisitJpegSegments(const BYTE* data, std::size_t size, Visitor visit) {
    std::size_t position = 2;  // after SOI
    while (position + 4 <= size) {
        if (data[position] != 0xFF) return;
        const BYTE marker = data[position + 1];
        if (marker == 0xFF) {  // fill byte
            ++position;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
            position += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return;  // image data: nothing of ours after it
        const std::size_t length = ReadBe16(data + position + 2);
        if (length < 2 || position + 2 + length > size) return;
        if (visit(marker, data + position + 4, length - 2)) return;
        position += 2 + length;
    }
}

int ReadJpegOrientation(const BYTE* data, std::size_t size) {
    int orientation = 1;
    VisitJpegSegments(data, size, [&](BYTE marker, const BYTE* segment, std::size_t length) {
        if (marker != 0xE1 || length < 6 || std::memcmp(segment, "Exif\0\0", 6) != 0) return false;
        orientation = ReadTiffOrientation(segment + 6, length - 6);
        return true;
    });
    return orientation;
}

JpegFrame ReadJpegFrame(const BYTE* data, std::size_t size) {
    JpegFrame read;
    VisitJpegSegments(data, size, [&](BYTE marker, const BYTE* segment, std::size_t length) {
        // The start-of-frame markers C0 to CF but for C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning).
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame || length < 1) return false;
        read.precision = segment[0];
        read.progressive = (marker & 0x03) == 0x02;  // C2, C6, CA and CE
        if (length >= 5) {
            read.height = ReadBe16(segment + 1);
            read.width = ReadBe16(segment + 3);
        }
        read.coefficientBytes = CoefficientBytes(segment, length, read.width, read.height);
        return true;
    });
    return read;
}

int ReadJpegSamplePrecision(const BYTE* data, std::size_t size) {
    return ReadJpegFrame(data, size).precision;
}

bool DecodeJpeg(const BYTE* data, std::size_t size, CPicture& picture) {
    PictureSize whole;
    return DecodeJpegToFit(data, size, PictureSize{}, picture, whole);
}

bool DecodeJpegToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                     PictureSize& whole) {
    const JpegFrame frame = ReadJpegFrame(data, size);
    if (frame.precision != kJpegReadablePrecision) return false;
    TjHandle handle(tjInitDecompress());
    if (!handle || size > ULONG_MAX) return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourspace) != 0)
        return false;
    // A progressive JPEG's coefficients are reckoned from its frame header, which must be the one
    // TurboJPEG reads.
    if (!IsPlausibleSize(width, height, size, kJpegPixelsPerByte) ||
        (frame.progressive &&
         (frame.width != width || frame.height != height || !IsPlausibleProgressive(frame, size))))
        return false;
    const int orientation = ReadJpegOrientation(data, size);
    const bool sideways = orientation >= 5;
    const PictureSize upright = sideways ? PictureSize{height, width} : PictureSize{width, height};
    const tjscalingfactor scale = ReductionToFit(upright, box);
    width = TJSCALED(width, scale);
    height = TJSCALED(height, scale);
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    if (orientation == 1 && !cmyk && HasBuffer32(picture, width, height)) {
        if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), picture.m_pixels,
                          width, picture.m_stride, height, TJPF_BGRA, flags) != 0)
            return false;
        whole = upright;
        return true;
    }
    CPicture stored;
    if (!stored.Create(width, height, 32)) return false;
    const bool decoded =
        cmyk ? DecodeCmyk(handle.get(), data, size, stored, flags)
             : tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), stored.m_pixels,
                             width, stored.m_stride, height, TJPF_BGRA, flags) == 0;
    if (!decoded) return false;
    whole = upright;
    if (orientation == 1) {
        SwapBuffers(picture, stored);
        return true;
    }
    std::unique_ptr<CPicture> turned(
        Reoriented(PixelView{stored.m_pixels, width, height, stored.m_stride}, orientation));
    if (!turned) return false;
    SwapBuffers(picture, *turned);
    return true;
}

bool EncodeJpeg(const PixelView& view, int quality, std::vector<BYTE>& bytes) {
    TjHandle handle(tjInitCompress());
    if (!handle) return false;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    const int result =
        tjCompress2(handle.get(), view.pixels, view.width, static_cast<int>(view.stride),
                    view.height, TJPF_BGRA, &buffer, &length, TJSAMP_420, quality, TJFLAG_BOTTOMUP);
    if (result == 0) bytes.assign(buffer, buffer + length);
    tjFree(buffer);
    return result == 0;
}
