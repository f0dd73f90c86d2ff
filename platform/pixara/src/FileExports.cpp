// Loading and saving picture files.
#include <cerrno>
#include <string>
#include <vector>

#include "Codecs.h"
#include "FileAccess.h"
#include "journa/Journa.h"
#include "win/guard.h"

namespace {

constexpr int kJpegQuality = 90;

// The extension after the last dot of the file name, ASCII letters lowered; empty when none.
std::string LowerExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    for (char& letter : extension)
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    return extension;
}

bool EncodeByExtension(const std::string& extension, const PixelView& view,
                       std::vector<BYTE>& bytes) {
    if (extension == "bmp") return EncodeBmp(view, bytes);
    if (extension == "jpg" || extension == "jpeg") return EncodeJpeg(view, kJpegQuality, bytes);
    if (extension == "png") return EncodePng(view, bytes);
    return false;
}

// Names the reason in a trace line when a file is refused for what it is rather than for damage:
// a JPEG of 12 (or any but 8) bits a sample.
void TraceUnsupportedFile(LPCWSTR path, const BYTE* data, std::size_t size) {
    if (SniffFormat(data, size) != PictureFormat::Jpeg) return;
    const int precision = ReadJpegSamplePrecision(data, size);
    if (precision == 0 || precision == kJpegReadablePrecision) return;
    WriteTrace(u"ERR: %s is a %d-bit JPEG; only 8-bit JPEGs can be read", path, precision);
}

// Why the thread's last load failed (PixLoadFailure).
thread_local INT t_loadFailure = kPixLoadOk;

// Reads the file and decodes it with `decode` (data, size, picture); on success the image takes
// the decoded picture's buffers. A failure is kept for PixLoadFailure.
template <typename Decoder>
INT LoadInto(PixImage* image, LPCWSTR path, Decoder decode) {
    t_loadFailure = kPixLoadUnreadable;
    return win::GuardedCall(0, [&] {
        std::string bytes;
        if (!image) return 0;
        t_loadFailure = ReadPictureFile(PathFromWide(path), bytes);
        if (t_loadFailure != kPixLoadOk) return 0;
        CPicture decoded;
        const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
        if (!decode(data, bytes.size(), decoded)) {
            TraceUnsupportedFile(path, data, bytes.size());
            t_loadFailure = DiagnosePicture(data, bytes.size());
            return 0;
        }
        SwapBuffers(*image, decoded);
        return 1;
    });
}

// Encodes the 32-bit picture with `encode` (target path, view, bytes) and replaces the file with
// the bytes, keeping the old file when anything fails; a failure leaves the error number of the
// failed write in errno, 0 when nothing was written.
template <typename Encoder>
INT SaveEncoded(PixImage* image, LPCWSTR path, Encoder encode) {
    int error = 0;
    const INT saved = win::GuardedCall(0, [&] {
        PixelView view;
        const std::string target = PathFromWide(path);
        std::vector<BYTE> bytes;
        if (!ViewOf32(image, view) || !encode(target, view, bytes)) return 0;
        error = ReplacePictureFile(target, bytes);
        return error == 0 ? 1 : 0;
    });
    if (!saved) errno = error;
    return saved;
}

}  // namespace

extern "C" {

INT PixLoad(PixImage* image, LPCWSTR path) {
    return LoadInto(image, path, DecodePicture);
}

INT PixLoadToFit(PixImage* image, LPCWSTR path, INT width, INT height, INT* size) {
    if (!size || width < 1 || height < 1) return 0;
    PictureSize whole;
    const INT loaded =
        LoadInto(image, path, [&](const BYTE* data, std::size_t bytes, CPicture& decoded) {
            // A JPEG may decode into the picture's own buffer (DecodeJpegToFit takes a buffer of
            // the size it decodes to); anything else leaves the picture's buffers as they were.
            if (SniffFormat(data, bytes) != PictureFormat::Jpeg)
                return DecodePictureToFit(data, bytes, PictureSize{width, height}, decoded, whole);
            SwapBuffers(decoded, *image);
            if (DecodePictureToFit(data, bytes, PictureSize{width, height}, decoded, whole))
                return true;
            SwapBuffers(*image, decoded);
            return false;
        });
    if (loaded) {
        size[0] = whole.width;
        size[1] = whole.height;
    }
    return loaded;
}

INT PixLoadFailure() {
    return t_loadFailure;
}

INT PixIsPictureFile(LPCWSTR path) {
    return win::GuardedCall(0, [&] {
        std::string bytes;
        if (!ReadPictureFileStart(PathFromWide(path), kFormatSignatureBytes, bytes)) return 0;
        const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
        return SniffFormat(data, bytes.size()) == PictureFormat::Unknown ? 0 : 1;
    });
}

INT PixSave(PixImage* image, LPCWSTR path) {
    return SaveEncoded(
        image, path,
        [](const std::string& target, const PixelView& view, std::vector<BYTE>& bytes) {
            return EncodeByExtension(LowerExtension(target), view, bytes);
        });
}

INT PixSavePng(PixImage* image, LPCWSTR path, INT compression) {
    if (compression != kPixPngSmallest && compression != kPixPngFastest) return 0;
    return SaveEncoded(
        image, path, [&](const std::string&, const PixelView& view, std::vector<BYTE>& bytes) {
            return EncodePng(view, bytes,
                             compression == kPixPngFastest ? PngCompression::kFastest
                                                           : PngCompression::kSmallest);
        });
}
}
