// TIFF through libtiff: the first directory, read as RGBA with its rows bottom-up. libtiff's
// messages are swallowed (a failure is reported by the result), and its own allocations are
// capped so that a hostile file cannot make it allocate more than a picture may take.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "Codecs.h"

namespace {

// Fax and deflate coding can pack many pixels into one byte; beyond this a file is implausible.
constexpr long long kTiffPixelsPerByte = 16384;

tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t length) {
    return static_cast<tmsize_t>(static_cast<ByteSource*>(handle)->Read(buffer, length));
}

tmsize_t WriteNothing(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<ByteSource*>(handle);
    std::size_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    if (whence == SEEK_END) base = file->size;
    const std::size_t target = base + offset;
    if (offset > file->size || target > file->size) return static_cast<toff_t>(-1);
    file->position = target;
    return target;
}

int CloseNothing(thandle_t) {
    return 0;
}

toff_t SizeOfMemory(thandle_t handle) {
    return static_cast<ByteSource*>(handle)->size;
}

int MapNothing(thandle_t, void**, toff_t*) {
    return 0;
}

void UnmapNothing(thandle_t, void*, toff_t) {}

int SwallowMessage(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// libtiff's RGBA reader gives ABGR words (R, G, B, A bytes) with premultiplied alpha; pictures
// hold B, G, R, A with straight alpha.
void ToStraightBgra(const PixelView& view) {
    for (INT row = 0; row < view.height; ++row) {
        BYTE* pixel = view.Row(row);
        for (INT x = 0; x < view.width; ++x, pixel += 4) {
            std::swap(pixel[0], pixel[2]);
            const unsigned alpha = pixel[3];
            if (alpha == 255 || alpha == 0) continue;
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] =
                    static_cast<BYTE>(std::min(255u, (pixel[channel] * 255u + alpha / 2) / alpha));
        }
    }
}

}  // namespace

bool DecodeTiff(const BYTE* data, std::size_t size, CPicture& picture) {
    std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kPixMaxPixels * 4);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), SwallowMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), SwallowMessage, nullptr);
    ByteSource file{data, size};
    std::unique_ptr<TIFF, TiffCloser> tiff(
        TIFFClientOpenExt("picture", "rm", &file, ReadMemory, WriteNothing, SeekMemory,
                          CloseNothing, SizeOfMemory, MapNothing, UnmapNothing, options.get()));
    if (!tiff) return false;
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return false;
    if (!IsPlausibleSize(width, height, size, kTiffPixelsPerByte)) return false;
    char message[1024];
    if (!TIFFRGBAImageOK(tiff.get(), message)) return false;
    if (!picture.Create(static_cast<INT>(width), static_cast<INT>(height), 32)) return false;
    auto* raster = reinterpret_cast<std::uint32_t*>(picture.m_pixels);
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, ORIENTATION_BOTLEFT, 1))
        return false;
    ToStraightBgra(PixelView{picture.m_pixels, static_cast<INT>(width), static_cast<INT>(height),
                             picture.m_stride});
    return true;
}
