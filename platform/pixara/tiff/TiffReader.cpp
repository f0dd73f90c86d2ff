// TIFF through libtiff: the first directory, read as RGBA and handed on row by row (TiffReader.h).
// libtiff's messages are swallowed (a failure is reported by the result), and its own
// allocations are capped so that a hostile file cannot make it allocate more than the reader
// needs for a band of rows.
#include "TiffReader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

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

// The file is already in memory: libtiff reads its strips and tiles from there as from a mapped
// file, without a copy of each (a photo's compressed strip can be larger than the allocation cap).
// It never writes into a file it reads.
int MapMemory(thandle_t handle, void** base, toff_t* size) {
    auto* file = static_cast<MemoryFile*>(handle);
    *base = const_cast<std::uint8_t*>(file->data);
    *size = file->size;
    return 1;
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

struct ImageEnder {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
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

// How the file's orientation turns its stored rows into the shown picture: libtiff's RGBA reader
// mirrors the columns itself; the rows are put in their places here.
bool StoredFromTheBottom(const TIFFRGBAImage& image) {
    switch (image.orientation) {
        case ORIENTATION_BOTRIGHT:
        case ORIENTATION_BOTLEFT:
        case ORIENTATION_RIGHTBOT:
        case ORIENTATION_LEFTBOT:
            return true;
        default:
            return false;
    }
}

bool StoredMirrored(const TIFFRGBAImage& image) {
    switch (image.orientation) {
        case ORIENTATION_TOPRIGHT:
        case ORIENTATION_BOTRIGHT:
        case ORIENTATION_RIGHTTOP:
        case ORIENTATION_RIGHTBOT:
            return true;
        default:
            return false;
    }
}

// Whether the stored rows can be read one at a time and each converted on its own: strips (not
// tiles) whose pixels keep their samples together, without YCbCr subsampling, which spans rows
// (a JPEG-compressed file's YCbCr is turned into RGB by libtiff's JPEG codec).
bool ReadsRowByRow(TIFF* tiff, const TIFFRGBAImage& image) {
    if (TIFFIsTiled(tiff) || !image.isContig) return false;
    if (image.photometric != PHOTOMETRIC_YCBCR) return true;
    std::uint16_t across = 1, down = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
    return across == 1 && down == 1;
}

// The picture's rows as the reader hands them on.
struct RowTarget {
    PixTiffRow row;
    void* context;
};

// Reads the stored rows one at a time through libtiff's scanline reader, which decodes a strip
// forward as it goes, and converts each with the RGBA reader's own routine for the file's kind.
bool ReadRowByRow(TIFF* tiff, TIFFRGBAImage& image, long long maxAllocation,
                  const RowTarget& target) {
    const tmsize_t lineBytes = TIFFScanlineSize(tiff);
    const std::uint32_t width = image.width;
    if (lineBytes <= 0 || lineBytes > maxAllocation || 4LL * width > maxAllocation) return false;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    std::vector<std::uint32_t> pixels(width);
    const bool fromTheBottom = StoredFromTheBottom(image);
    for (std::uint32_t stored = 0; stored < image.height; ++stored) {
        if (TIFFReadScanline(tiff, line.data(), stored, 0) < 0) return false;
        image.put.contig(&image, pixels.data(), 0, stored, width, 1, 0, 0, line.data());
        if (StoredMirrored(image)) std::reverse(pixels.begin(), pixels.end());
        auto* bytes = reinterpret_cast<std::uint8_t*>(pixels.data());
        ToStraightBgra(bytes, width);
        const std::uint32_t shown = fromTheBottom ? image.height - 1 - stored : stored;
        target.row(target.context, static_cast<std::int32_t>(shown), bytes);
    }
    return true;
}

// Reads the stored rows a strip or a row of tiles at a time through the RGBA reader, which mirrors
// the columns and turns the rows of each band the way the picture is shown.
bool ReadBandByBand(TIFF* tiff, TIFFRGBAImage& image, long long maxAllocation,
                    const RowTarget& target) {
    std::uint32_t band = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<std::uint32_t>(band, 1, image.height);
    const std::uint32_t width = image.width;
    if (4LL * width * band > maxAllocation) return false;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * band);
    const bool fromTheBottom = StoredFromTheBottom(image);
    for (std::uint32_t first = 0; first < image.height; first += band) {
        const std::uint32_t count = std::min(band, image.height - first);
        image.row_offset = static_cast<int>(first);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, pixels.data(), width, count)) return false;
        auto* bytes = reinterpret_cast<std::uint8_t*>(pixels.data());
        ToStraightBgra(bytes, static_cast<std::size_t>(width) * count);
        // The band's rows as shown from its top; handed on in the order of the whole picture.
        const std::uint32_t top = fromTheBottom ? image.height - first - count : first;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t inBand = fromTheBottom ? count - 1 - i : i;
            target.row(target.context, static_cast<std::int32_t>(top + inBand),
                       bytes + std::size_t{4} * width * inBand);
        }
    }
    return true;
}

}  // namespace

extern "C" std::int32_t PixTiffDecode(const std::uint8_t* data, std::size_t size,
                                      long long maxAllocation, PixTiffSize sized, PixTiffRow row,
                                      void* context) {
    try {
        std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
        if (!options || !sized || !row) return 0;
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxAllocation);
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), SwallowMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), SwallowMessage, nullptr);
        MemoryFile file{data, size};
        std::unique_ptr<TIFF, TiffCloser> tiff(
            TIFFClientOpenExt("picture", "r", &file, ReadMemory, WriteNothing, SeekMemory,
                              CloseNothing, SizeOfMemory, MapMemory, UnmapNothing, options.get()));
        if (!tiff) return 0;
        std::uint32_t width = 0, height = 0;
        if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width > INT32_MAX ||
            height > INT32_MAX)
            return 0;
        char message[1024];
        if (!TIFFRGBAImageOK(tiff.get(), message)) return 0;
        if (!sized(context, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)))
            return 0;
        TIFFRGBAImage image{};
        if (!TIFFRGBAImageBegin(&image, tiff.get(), 1, message)) return 0;
        const std::unique_ptr<TIFFRGBAImage, ImageEnder> ending(&image);
        image.req_orientation = ORIENTATION_TOPLEFT;
        const RowTarget target{row, context};
        return (ReadsRowByRow(tiff.get(), image)
                    ? ReadRowByRow(tiff.get(), image, maxAllocation, target)
                    : ReadBandByBand(tiff.get(), image, maxAllocation, target))
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}
