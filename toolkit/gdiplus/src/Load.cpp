// Loading: files, streams and bytes decoded whole with QImageReader into frames.
#include "GdiPlusObjects.h"
#include "GifDelays.h"
#include "PixelsBeyondFile.h"

#include "win/codepage.h"
#include "win/filecontents.h"

#include <QBuffer>
#include <QImageReader>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace gdiplus;

// Encoded pictures larger than this are refused before they are read.
constexpr std::size_t kMaxEncodedBytes = std::size_t(1) << 30;

// One row ties a Qt format name to the GUID the loaded picture reports. DecoderOf compares the
// name with QImageReader::format(), so it must be spelled exactly as Qt spells it, in lower case.
struct Decoder {
    const char* name;
    GUID rawFormat;
};

// This table also decides what is accepted: a format that Qt could read through some other plugin,
// but that has no row here, ends as UnknownImageFormat in DecodeImage.
constexpr Decoder kDecoders[] = {
    {"jpeg", ImageFormatJPEG}, {"png", ImageFormatPNG},   {"bmp", ImageFormatBMP},
    {"gif", ImageFormatGIF},   {"tiff", ImageFormatTIFF}, {"ico", ImageFormatIcon},
};

// The result points into the static table, so nobody frees it. An empty name, which Qt gives when
// no handler recognises the bytes, matches no row and yields nullptr.
const Decoder* DecoderOf(const QByteArray& name) {
    for (const Decoder& decoder : kDecoders) {
        if (name == decoder.name) return &decoder;
    }
    return nullptr;
}

// Windows metafiles (placeable or plain) and enhanced metafiles, which are not decoded here.
bool IsMetafile(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size >= 4 && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A)
        return true;
    // A plain metafile header starts with type 1 or 2, a header length of 9 words and version
    // 0x0100 or 0x0300, all little-endian, hence the zero high bytes and the test of data[5].
    if (size >= 6 && (data[0] == 1 || data[0] == 2) && data[1] == 0 && data[2] == 9 &&
        data[3] == 0 && (data[4] == 0 && (data[5] == 1 || data[5] == 3))) {
        return true;
    }
    // An enhanced metafile opens with record type 1 and carries its signature at offset 40. The
    // size test comes first because the comparison reads up to byte 43.
    return size >= 44 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0 &&
           std::memcmp(data + 40, " EMF", 4) == 0;
}

// The pixel format GDI+ reports for a file decoded to Qt's format.
PixelFormat ReportedFormat(const GUID& rawFormat, QImage::Format decoded) {
    // JPEG and GIF are settled by the file format whatever Qt decoded: a grey JPEG that arrives as
    // Grayscale8 still reports 24 bits, and a GIF frame that arrives as ARGB still reports 8-bit
    // indexed.
    if (IsEqualGUID(rawFormat, ImageFormatJPEG)) return PixelFormat24bppRGB;
    if (IsEqualGUID(rawFormat, ImageFormatGIF)) return PixelFormat8bppIndexed;
    switch (decoded) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return PixelFormat1bppIndexed;
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8:
            return PixelFormat8bppIndexed;
        case QImage::Format_RGB32:
        case QImage::Format_RGB888:
        case QImage::Format_BGR888:
            return PixelFormat24bppRGB;
        case QImage::Format_RGB16:
            return PixelFormat16bppRGB565;
        case QImage::Format_RGB555:
            return PixelFormat16bppRGB555;
        case QImage::Format_RGBX64:
        case QImage::Format_Grayscale16:
            return PixelFormat48bppRGB;
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied:
            return PixelFormat64bppARGB;
        // Format_Invalid also lands here, so a reader that cannot name its format before decoding
        // gets a provisional 32-bit answer.
        default:
            return PixelFormat32bppARGB;
    }
}

// The frame as it is stored: indexed pictures keep their indexes, all others become ARGB.
QImage Stored(QImage frame, PixelFormat format) {
    if (IsIndexed(format)) {
        if (frame.format() == kIndexedFormat) return frame;
        // Two colours or 256 greys fit in a 256-entry table, so these convert without being
        // matched to the cube.
        if (frame.format() == QImage::Format_Mono || frame.format() == QImage::Format_MonoLSB ||
            frame.format() == QImage::Format_Grayscale8) {
            return frame.convertToFormat(kIndexedFormat);
        }
        // Frames with direct colours under an indexed format, such as GIF frames Qt decoded to
        // ARGB, lose their exact colours here: they are mapped onto the colour cube's entries.
        return frame.convertToFormat(kDirectFormat).convertToFormat(kIndexedFormat, ColourCube());
    }
    return frame.convertToFormat(kDirectFormat);
}

// The delays property: one 32-bit value per frame, in hundredths as the file stores them.
Property DelayProperty(const QByteArray& file, std::size_t frames) {
    std::vector<int> delays = GifFrameDelays(std::string_view(file.constData(), file.size()));
    // The delay list must match the frames that were kept, which can be fewer than the file holds
    // when ReadFrames stopped early. Surplus delays are dropped and absent ones become 0.
    delays.resize(frames, 0);
    Property property;
    property.id = PropertyTagFrameDelay;
    property.type = PropertyTagTypeLong;
    for (const int delay : delays) {
        const auto hundredths = DWORD(delay);
        // The value is appended in the machine's byte order. On a little-endian machine a delay of
        // 10 becomes 0A 00 00 00, and three frames give a 12-byte property.
        const auto* bytes = reinterpret_cast<const BYTE*>(&hundredths);
        property.value.insert(property.value.end(), bytes, bytes + sizeof hundredths);
    }
    return property;
}

// Fills the image frame by frame and stops at the first one that cannot follow the earlier ones.
// On an error status the image may be partly filled, so the caller has to discard it.
GpStatus ReadFrames(QImageReader& reader, const Decoder& decoder, const QByteArray& file,
                    GpBitmap& image) {
    // Qt returns 0 when a format cannot tell its number of images, and one read must still be
    // tried.
    const int announced = std::max(reader.imageCount(), 1);
    image.format = ReportedFormat(decoder.rawFormat, reader.imageFormat());
    std::int64_t totalBytes = 0;
    for (int index = 0; index < announced; ++index) {
        // The announced size is checked before read() allocates the pixels. It can be invalid when
        // the handler does not know it, so the decoded frame is checked again below.
        const QSize size = reader.size();
        if (size.isValid() && FrameTooLarge(size.width(), size.height(), image.format))
            return OutOfMemory;
        QImage frame;
        if (!reader.read(&frame)) {
            // A picture without a readable first frame fails, while damage in a later frame just
            // ends the list and keeps the frames already decoded.
            if (index == 0) return GenericError;
            break;
        }
        if (FrameTooLarge(frame.width(), frame.height(), image.format)) return OutOfMemory;
        if (index == 0) {
            // The first frame alone sets format, alpha flag and resolution. The format is worked
            // out again because the decoded frame may differ from what the reader announced.
            image.format = ReportedFormat(decoder.rawFormat, frame.format());
            if (frame.hasAlphaChannel()) image.flags |= ImageFlagsHasAlpha;
            // Qt stores dots per metre and an inch is 0.0254 m, so 3780 becomes about 96 dpi. Zero
            // means the file gave no resolution, and the image keeps the value it had.
            if (frame.dotsPerMeterX() > 0) image.dpiX = REAL(frame.dotsPerMeterX() * 0.0254);
            if (frame.dotsPerMeterY() > 0) image.dpiY = REAL(frame.dotsPerMeterY() * 0.0254);
        } else if (frame.size() != image.frames.front().size()) {
            break;  // every frame of a picture has the first one's size
        }
        // FrameTooLarge judges one frame; this sum limits them together. Four bytes a pixel are
        // counted even for indexed frames, so 1000 by 1000 adds 4,000,000.
        totalBytes += std::int64_t(frame.width()) * frame.height() * 4;
        if (totalBytes > kMaxFrameBytes) return OutOfMemory;
        image.frames.push_back(Stored(std::move(frame), image.format));
        // Animation readers move on by themselves with each read(). Others, such as multi-page
        // TIFF, would return the same page again without the explicit jump.
        if (!reader.supportsAnimation() && index + 1 < announced && !reader.jumpToNextImage())
            break;
    }
    if (IsEqualGUID(decoder.rawFormat, ImageFormatGIF)) {
        image.dimension = FrameDimensionTime;
        if (image.frames.size() > 1)
            image.properties.push_back(DelayProperty(file, image.frames.size()));
    }
    return Ok;
}

// The view is measured up to the terminating zero, so the pointer must not be null;
// GdipLoadImageFromFile checks that first.
std::string PathOf(const WCHAR* file) {
    std::string path;
    win::EncodeUtf8(std::u16string_view(file), path);
    return path;
}

}  // namespace

namespace gdiplus {

// Writes *out on success only, and the caller then owns the bitmap.
GpStatus DecodeImage(const QByteArray& bytes, GpBitmap** out) {
    if (IsMetafile(bytes)) return UnknownImageFormat;
    // The reader keeps a pointer to this buffer, so the buffer is declared first and destroyed
    // last.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Applies the orientation stored in the file, so a photograph marked as turned by 90 degrees
    // comes out with width and height swapped.
    reader.setAutoTransform(true);
    const Decoder* decoder = DecoderOf(reader.format());
    if (decoder == nullptr) return UnknownImageFormat;
    const std::string_view file(bytes.constData(), std::size_t(bytes.size()));
    if ((IsEqualGUID(decoder->rawFormat, ImageFormatBMP) && BmpRowsBeyondFile(file)) ||
        (IsEqualGUID(decoder->rawFormat, ImageFormatGIF) && GifScreenBeyondFile(file)))
        return GenericError;
    auto image = std::make_unique<GpBitmap>();
    image->rawFormat = decoder->rawFormat;
    image->flags = ImageFlagsHasRealPixelSize;
    if (const GpStatus status = ReadFrames(reader, *decoder, bytes, *image); status != Ok)
        return status;
    *out = image.release();
    return Ok;
}

// Reads from the stream's current position to its end, not from its beginning, so a picture
// embedded after other data loads if the caller has positioned the stream.
GpStatus ReadStream(IStream* stream, QByteArray& bytes) {
    ULONGLONG start = 0;
    ULONGLONG end = 0;
    // The length is found by seeking to the end, so the third seek must restore the starting
    // position before Read.
    if (FAILED(stream->Seek(0, STREAM_SEEK_CUR, &start)) ||
        FAILED(stream->Seek(0, STREAM_SEEK_END, &end)) ||
        FAILED(stream->Seek(LONGLONG(start), STREAM_SEEK_SET, nullptr))) {
        return InvalidParameter;
    }
    // Both values are unsigned, so this test has to precede the subtraction, which would otherwise
    // wrap to a huge length. The cap of 2^30 bytes then makes the casts to ULONG below lossless.
    if (end < start) return InvalidParameter;
    if (end - start > kMaxEncodedBytes) return OutOfMemory;
    bytes.resize(qsizetype(end - start));
    ULONG read = 0;
    if (FAILED(stream->Read(bytes.data(), ULONG(bytes.size()), &read))) return Win32Error;
    // Keeps just the bytes the stream delivered, so no zero filling from resize reaches the
    // decoder.
    bytes.truncate(qsizetype(std::min<ULONG>(read, ULONG(bytes.size()))));
    return Ok;
}

}  // namespace gdiplus

GpStatus GdipLoadImageFromFile(const WCHAR* file, GpImage** image) {
    return Guarded([&] {
        if (file == nullptr || image == nullptr) return InvalidParameter;
        std::string contents;
        const int error = win::ReadFileContents(PathOf(file), kMaxEncodedBytes, contents);
        if (error == ENOENT || error == ENOTDIR) return FileNotFound;
        if (error == EFBIG) return OutOfMemory;
        if (error == EACCES) return AccessDenied;
        if (error != 0) return Win32Error;
        GpBitmap* bitmap = nullptr;
        const GpStatus status =
            DecodeImage(QByteArray(contents.data(), qsizetype(contents.size())), &bitmap);
        if (status == Ok) *image = bitmap;
        return status;
    });
}

// Forwards unchanged: asking for colour management gives the same pixels as the plain call.
GpStatus GdipLoadImageFromFileICM(const WCHAR* file, GpImage** image) {
    return GdipLoadImageFromFile(file, image);
}

GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image) {
    return Guarded([&] {
        if (stream == nullptr || image == nullptr) return InvalidParameter;
        QByteArray bytes;
        if (const GpStatus status = ReadStream(stream, bytes); status != Ok) return status;
        GpBitmap* bitmap = nullptr;
        const GpStatus status = DecodeImage(bytes, &bitmap);
        if (status == Ok) *image = bitmap;
        return status;
    });
}

GpStatus GdipLoadImageFromStreamICM(IStream* stream, GpImage** image) {
    return GdipLoadImageFromStream(stream, image);
}

// DecodeImage creates a GpBitmap in every successful load, so the object handed back through the
// image pointer is a bitmap. A null argument stays null through the cast and is refused by the
// inner call.
GpStatus GdipCreateBitmapFromFile(const WCHAR* file, GpBitmap** bitmap) {
    return GdipLoadImageFromFile(file, reinterpret_cast<GpImage**>(bitmap));
}
GpStatus GdipCreateBitmapFromFileICM(const WCHAR* file, GpBitmap** bitmap) {
    return GdipLoadImageFromFile(file, reinterpret_cast<GpImage**>(bitmap));
}
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
    return GdipLoadImageFromStream(stream, reinterpret_cast<GpImage**>(bitmap));
}
GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap) {
    return GdipLoadImageFromStream(stream, reinterpret_cast<GpImage**>(bitmap));
}
