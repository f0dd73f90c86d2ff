// Encoders and saving: JPEG, PNG, BMP and TIFF through QImageWriter, GIF through giflib. The
// active frame is what is saved.
#include "GdiPlusObjects.h"

#include "win/codepage.h"
#include "win/filecontents.h"

#include <gif_lib.h>
#include <QBuffer>
#include <QImageWriter>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

using namespace gdiplus;

namespace {

// One row serves both purposes: the CLSID selects the encoder when saving, and the names,
// extensions and MIME type are what GdipGetImageEncoders shows to callers.
struct Encoder {
    CLSID clsid;
    GUID format;
    const char* qtName;  // nullptr: written with giflib
    const WCHAR* name;
    const WCHAR* extensions;
    const WCHAR* mimeType;
};

// The order of the rows is the order in which callers receive the encoders. A new row needs a
// qtName that QImageWriter knows, since a null one sends the picture to EncodeGif.
const Encoder kEncoders[] = {
    {MakeGuid("557CF400-1A04-11D3-9A73-0000F81EF32E"), ImageFormatBMP, "bmp", u"Built-in BMP Codec",
     u"*.BMP;*.DIB;*.RLE", u"image/bmp"},
    {MakeGuid("557CF401-1A04-11D3-9A73-0000F81EF32E"), ImageFormatJPEG, "jpeg",
     u"Built-in JPEG Codec", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg"},
    {MakeGuid("557CF402-1A04-11D3-9A73-0000F81EF32E"), ImageFormatGIF, nullptr,
     u"Built-in GIF Codec", u"*.GIF", u"image/gif"},
    {MakeGuid("557CF405-1A04-11D3-9A73-0000F81EF32E"), ImageFormatTIFF, "tiff",
     u"Built-in TIFF Codec", u"*.TIF;*.TIFF", u"image/tiff"},
    {MakeGuid("557CF406-1A04-11D3-9A73-0000F81EF32E"), ImageFormatPNG, "png", u"Built-in PNG Codec",
     u"*.PNG", u"image/png"},
};
// Derived from the table, so the size query, the count check and the copy loop stay in step when a
// row is added.
constexpr UINT kEncoderCount = sizeof kEncoders / sizeof kEncoders[0];

const Encoder* FindEncoder(const CLSID& clsid) {
    for (const Encoder& encoder : kEncoders) {
        if (IsEqualGUID(encoder.clsid, clsid)) return &encoder;
    }
    return nullptr;
}

// The single long value of the parameter named `id`, if given.
std::optional<LONG> LongParameter(const EncoderParameters* parameters, const GUID& id) {
    if (parameters == nullptr) return std::nullopt;
    for (UINT index = 0; index < parameters->Count; ++index) {
        const EncoderParameter& parameter = parameters->Parameter[index];
        // An entry with the right GUID but another type or no value is passed over rather than
        // refused, so the caller's default applies. If several entries match, the first one wins.
        if (IsEqualGUID(parameter.Guid, id) && parameter.NumberOfValues >= 1 &&
            parameter.Type == EncoderParameterValueTypeLong && parameter.Value != nullptr) {
            return *static_cast<const LONG*>(parameter.Value);
        }
    }
    return std::nullopt;
}

// The frame in the form the Qt writer is given: indexes kept, alpha only when the picture has it.
QImage WritableFrame(const GpImage& image, bool keepAlpha) {
    const QImage& frame = image.Pixels();
    // An indexed frame goes out with its colour table intact, except for JPEG, which passes
    // keepAlpha as false and gets RGB32 whatever the frame or its flags say.
    if (frame.format() == kIndexedFormat && keepAlpha) return frame;
    const bool alpha = keepAlpha && (image.flags & ImageFlagsHasAlpha) != 0;
    return frame.convertToFormat(alpha ? kDirectFormat : QImage::Format_RGB32);
}

GpStatus EncodeWithQt(const GpImage& image, const Encoder& encoder,
                      const EncoderParameters* parameters, QByteArray& bytes) {
    const bool jpeg = IsEqualGUID(encoder.format, ImageFormatJPEG);
    // Lossless JPEG transformations are not carried out. A nonzero request is refused, so that the
    // caller does not get an untransformed file reported as a success.
    if (jpeg && LongParameter(parameters, EncoderTransformation).value_or(0) != 0)
        return NotImplemented;
    // The buffer writes straight into the caller's array, so bytes may hold partial output when
    // the writer fails; both save functions return before using it in that case.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, encoder.qtName);
    if (jpeg) {
        const LONG quality = LongParameter(parameters, EncoderQuality).value_or(75);
        // The range is checked here because Qt gives -1 a meaning of its own, the default quality.
        // Without an entry the quality is 75.
        if (quality < 0 || quality > 100) return InvalidParameter;
        writer.setQuality(quality);
    }
    return writer.write(WritableFrame(image, !jpeg)) ? Ok : Win32Error;
}

// The cube index of a colour: each channel to the nearest of its six levels.
int CubeIndex(QRgb colour) {
    // Levels lie 51 apart and adding 127 rounds to the nearest: 25 gives 252 / 255 = 0, while 26
    // gives 257 / 255 = 1. The colour FF4020 has levels 5, 1 and 1, so its index is 180 + 6 + 1 =
    // 187. The weights must match the order in which ColourCube lists its colours, red slowest and
    // blue fastest.
    const auto level = [](int channel) { return (channel * 5 + 127) / 255; };
    return level(qRed(colour)) * 36 + level(qGreen(colour)) * 6 + level(qBlue(colour));
}

// What EncodeGif needs from a frame: rows packed without padding, one byte a pixel, and a palette
// filled up to 256 entries because the colour map is built from exactly that many.
struct IndexedPicture {
    QList<QRgb> palette;  // 256 entries
    std::vector<GifByteType> indexes;
    int transparentIndex = NO_TRANSPARENT_COLOR;
};

// Takes one of two ways: an indexed frame keeps its own palette and indexes, and any other is
// reduced to the colour cube, with half-clear pixels made either fully clear or opaque.
IndexedPicture Indexed(const GpImage& image) {
    const QImage& frame = image.Pixels();
    IndexedPicture picture;
    picture.indexes.resize(std::size_t(frame.width()) * frame.height());
    if (frame.format() == kIndexedFormat) {
        picture.palette = frame.colorTable();
        while (picture.palette.size() < 256) picture.palette.append(qRgb(0, 0, 0));
        // A GIF frame can name one transparent index, so the first fully clear entry is taken. The
        // black added as padding is opaque and cannot be picked by mistake.
        for (qsizetype index = 0; index < picture.palette.size(); ++index) {
            if (qAlpha(picture.palette[index]) == 0) {
                picture.transparentIndex = int(index);
                break;
            }
        }
        // Copied row by row because QImage pads scan lines to four bytes: a frame 5 pixels wide
        // has 8-byte lines, but the packed index rows are 5 bytes apart.
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(&picture.indexes[std::size_t(y) * frame.width()], frame.constScanLine(y),
                        std::size_t(frame.width()));
        return picture;
    }
    // Transparent pixels take the last entry, which no cube colour uses.
    constexpr int kTransparentEntry = 255;
    picture.palette = ColourCube();
    const QImage argb = image.Argb();
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // GIF has no partial transparency, so alpha is cut at the middle: 127 becomes clear
            // and 128 becomes opaque. The transparent index is set only if such a pixel occurs, so
            // an opaque picture gets no control extension.
            const bool clear = qAlpha(row[x]) < 128;
            if (clear) picture.transparentIndex = kTransparentEntry;
            picture.indexes[std::size_t(y) * argb.width() + x] =
                GifByteType(clear ? kTransparentEntry : CubeIndex(row[x]));
        }
    }
    return picture;
}

// The output callback for giflib. UserData is the array pointer given to EGifOpen, and returning
// the full length tells giflib that the write succeeded.
int AppendToBytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// Once the file is open, failures are gathered in `written` instead of returning early, because
// the handle and the colour map must be released on every path.
GpStatus EncodeGif(const GpImage& image, QByteArray& bytes) {
    const IndexedPicture picture = Indexed(image);
    const int width = image.Pixels().width();
    const int height = image.Pixels().height();
    GifColorType colours[256];
    for (int index = 0; index < 256; ++index) {
        const QRgb entry = picture.palette[index];
        colours[index] = GifColorType{GifByteType(qRed(entry)), GifByteType(qGreen(entry)),
                                      GifByteType(qBlue(entry))};
    }
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendToBytes, &error);
    if (gif == nullptr) return OutOfMemory;
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool written = map != nullptr;
    // Selects the GIF89a signature, which the graphics control extension requires. It must come
    // before the screen descriptor, since that call writes the signature.
    EGifSetGifVersion(gif, true);
    written = written && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    // The control extension applies to the image that follows it, so it has to be written ahead of
    // the image descriptor.
    if (written && picture.transparentIndex != NO_TRANSPARENT_COLOR) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, picture.transparentIndex};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        written = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
    }
    written = written && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; written && y < height; ++y) {
        // The cast is there because EGifPutLine takes a non-const pointer.
        written =
            EGifPutLine(gif, const_cast<GifByteType*>(&picture.indexes[std::size_t(y) * width]),
                        width) == GIF_OK;
    }
    // The close call stands on the left of && so that it runs even after a failure; it frees the
    // handle and its own result counts too.
    written = EGifCloseFile(gif, &error) == GIF_OK && written;
    // giflib made its own copy of the map for the screen descriptor, so this one still belongs to
    // this function.
    GifFreeMapObject(map);
    return written ? Ok : Win32Error;
}

GpStatus Encode(const GpImage& image, const CLSID* clsid, const EncoderParameters* parameters,
                QByteArray& bytes) {
    // A null CLSID is treated like an unknown one. A picture whose pixels are locked is refused,
    // since its caller may still be changing them.
    const Encoder* encoder = clsid ? FindEncoder(*clsid) : nullptr;
    if (encoder == nullptr) return UnknownImageFormat;
    if (image.lock) return WrongState;
    return encoder->qtName ? EncodeWithQt(image, *encoder, parameters, bytes)
                           : EncodeGif(image, bytes);
}

}  // namespace

GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size) {
    return Guarded([&] {
        if (count == nullptr || size == nullptr) return InvalidParameter;
        *count = kEncoderCount;
        *size = UINT(kEncoderCount * sizeof(ImageCodecInfo));
        return Ok;
    });
}

GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) {
    return Guarded([&] {
        // The count must match exactly, but a larger block is accepted. The text fields are filled
        // from the table's own literals, so no room for strings is needed after the structures, in
        // agreement with GdipGetImageEncodersSize.
        if (encoders == nullptr || count != kEncoderCount ||
            size < kEncoderCount * sizeof(ImageCodecInfo)) {
            return InvalidParameter;
        }
        for (UINT index = 0; index < kEncoderCount; ++index) {
            const Encoder& encoder = kEncoders[index];
            encoders[index] = ImageCodecInfo{encoder.clsid,
                                             encoder.format,
                                             encoder.name,
                                             nullptr,
                                             nullptr,
                                             encoder.extensions,
                                             encoder.mimeType,
                                             0x10007,  // built-in encoder
                                             1,
                                             0,
                                             0,
                                             nullptr,
                                             nullptr};
        }
        return Ok;
    });
}

GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* file, const CLSID* encoder,
                             const EncoderParameters* parameters) {
    return Guarded([&] {
        if (image == nullptr || file == nullptr) return InvalidParameter;
        QByteArray bytes;
        // The picture is encoded completely in memory before the path is touched, so an encoding
        // failure leaves an existing file as it was.
        if (const GpStatus status = Encode(*image, encoder, parameters, bytes); status != Ok)
            return status;
        std::string path;
        win::EncodeUtf8(std::u16string_view(file), path);
        const int error =
            win::ReplaceFileContents(path, std::string_view(bytes.constData(), bytes.size()));
        if (error == EACCES || error == EPERM) return AccessDenied;
        return error == 0 ? Ok : Win32Error;
    });
}

GpStatus GdipSaveImageToStream(GpImage* image, IStream* stream, const CLSID* encoder,
                               const EncoderParameters* parameters) {
    return Guarded([&] {
        if (image == nullptr || stream == nullptr) return InvalidParameter;
        QByteArray bytes;
        if (const GpStatus status = Encode(*image, encoder, parameters, bytes); status != Ok)
            return status;
        ULONG written = 0;
        // A stream may accept fewer bytes than offered and still report success, so the count is
        // compared as well; a short write is an error.
        if (FAILED(stream->Write(bytes.constData(), ULONG(bytes.size()), &written)) ||
            written != ULONG(bytes.size())) {
            return Win32Error;
        }
        return Ok;
    });
}
