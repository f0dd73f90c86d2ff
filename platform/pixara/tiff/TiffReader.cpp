// TIFF through libtiff: the first directory, read as RGBA with its rows bottom-up. libtiff's
// messages are swallowed (a failure is reported by the result), and its own allocations are
// capped so that a hostile file cannot make it allocate more than a picture may take.
#include "TiffReader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

namespace {

// The file in memory, read in order through libtiff's callbacks.
struct MemoryFile {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t length) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (length <= 0 || file->position >= file->size) return 0;
    const std::size_t count =
        std::min(static_cast<std::size_t>(length), file->size - file->position);
    std::memcpy(buffer, file->data + file->position, count);
    file->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteNothing(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t SeekMemory(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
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
    return static_cast<MemoryFile*>(handle)->size;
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
void ToStraightBgra(std::uint8_t* pixels, std::size_t count) {
    for (std::uint8_t* pixel = pixels; count > 0; --count, pixel += 4) {
        std::swap(pixel[0], pixel[2]);
        const unsigned alpha = pixel[3];
        if (alpha == 255 || alpha == 0) continue;
        for (int channel = 0; channel < 3; ++channel)
            pixel[channel] = static_cast<std::uint8_t>(
                std::min(255u, (pixel[channel] * 255u + alpha / 2) / alpha));
    }
}

}  // namespace

extern "C" std::int32_t PixTiffDecode(const std::uint8_t* data, std::size_t size,
                                      long long maxAllocation, PixTiffRows rows, void* context) {
    try {
        std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
        if (!options || !rows) return 0;
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), SwallowMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), SwallowMessage, nullptr);
        MemoryFile file{data, size};
        std::unique_ptr<TIFF, TiffCloser> tiff(
            TIFFClientOpenExt("picture", "rm", &file, ReadMemory, WriteNothing, SeekMemory,
                              CloseNothing, SizeOfMemory, MapNothing, UnmapNothing, options.get()));
        if (!tiff) return 0;
        std::uint32_t width = 0, height = 0;
        if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width > INT32_MAX ||
            height > INT32_MAX)
            return 0;
        char message[1024];
        if (!TIFFRGBAImageOK(tiff.get(), message)) return 0;
        std::uint8_t* pixels =
            rows(context, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
        if (!pixels) return 0;
        auto* raster = reinterpret_cast<std::uint32_t*>(pixels);
        if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, ORIENTATION_BOTLEFT, 1))
            return 0;
        ToStraightBgra(pixels, static_cast<std::size_t>(width) * height);
        return 1;
    } catch (...) {
        return 0;
    }
}
