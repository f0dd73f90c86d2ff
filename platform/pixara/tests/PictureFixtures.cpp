/*
 * Builds the images the tests feed in and the helpers that check what comes out. A TestImage, held
 * top row first with RGBA pixels, is the common source: it is either copied into a picture's pixel
 * memory or encoded as BMP, JPEG, PNG, GIF or TIFF bytes in a std::string. BMP files are assembled
 * byte by byte, while the other formats go through their libraries; an EXIF orientation can then
 * be spliced into a finished JPEG. Picture memory is addressed bottom row first in BGRA order, so
 * the readers undo the same flip and channel swap that the copy applies.
 */
#include "PictureFixtures.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

namespace fixtures {
namespace {

// Appends the low 16 bits, low byte first, whatever the host's byte order: 0x0112 becomes 12 01.
// Higher bits are dropped.
void PutLe16(std::string& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutLe32(std::string& bytes, std::uint32_t value) {
    PutLe16(bytes, value & 0xFFFF);
    PutLe16(bytes, value >> 16);
}

// File header and BITMAPINFOHEADER of an uncompressed bitmap.
std::string BmpHeaders(int width, int height, int bits, std::uint32_t tableEntries,
                       std::uint32_t pixelBytes) {
    std::string bytes = "BM";
    // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per
    // colour table entry: 54 with no table, 54 + 1024 = 1078 with 256 entries.
    const std::uint32_t offset = 54 + 4 * tableEntries;
    PutLe32(bytes, offset + pixelBytes);
    PutLe32(bytes, 0);
    PutLe32(bytes, offset);
    PutLe32(bytes, 40);
    PutLe32(bytes, static_cast<std::uint32_t>(width));
    // A negative height arrives here as its two's complement bit pattern, which is how a BMP marks
    // rows stored top-down.
    PutLe32(bytes, static_cast<std::uint32_t>(height));
    PutLe16(bytes, 1);
    PutLe16(bytes, bits);
    PutLe32(bytes, 0);
    PutLe32(bytes, pixelBytes);
    PutLe32(bytes, 2835);
    PutLe32(bytes, 2835);
    PutLe32(bytes, tableEntries);
    PutLe32(bytes, 0);
    return bytes;
}

// Bytes in one BMP row, rounded up to a multiple of four. Three pixels at 24 bits give (72 + 31) /
// 32 = 3 words, so 12 bytes: 9 of pixels and 3 of padding.
int PaddedRow(int width, int bits) {
    return ((width * bits + 31) / 32) * 4;
}

// Reads the whole file in binary and then deletes it, so the writer must have closed it first. A
// file that can't be opened yields an empty string rather than an error.
std::string ReadAndRemove(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

// Write callback for giflib. UserData is the string pointer handed to EGifOpen, and returning the
// full length reports that every byte was written; a smaller value would count as a write error.
int AppendToString(GifFileType* file, const GifByteType* data, int length) {
    static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

}  // namespace

// Paints red top left, green top right, blue bottom left and white bottom right, so any flip,
// rotation or channel swap shows up. With an odd size the extra column or row goes to the right or
// bottom: width 5 splits into 2 and 3.
TestImage Quarters(int width, int height) {
    TestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.At(x, y) = !bottom ? (right ? Rgba{0, 255, 0} : Rgba{255, 0, 0})
                                     : (right ? Rgba{255, 255, 255} : Rgba{0, 0, 255});
        }
    return image;
}

// Copies the image into a new 32-bit picture, throwing if it can't be sized.
Picture ToPicture(const TestImage& image) {
    Picture picture(PixCreate());
    if (!PixSetSize(picture.get(), image.width, image.height, 32))
        throw std::runtime_error("PixSetSize");
    BYTE* pixels = PixBits(picture.get());
    const int stride = PixStride(picture.get());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Memory rows run bottom to top: in an image of height 4, y = 0 lands in row 3 and y =
            // 3 in row 0.
            BYTE* pixel = pixels + (image.height - 1 - y) * stride + 4 * x;
            const Rgba& colour = image.At(x, y);
            pixel[0] = colour.b;
            pixel[1] = colour.g;
            pixel[2] = colour.r;
            pixel[3] = colour.a;
        }
    return picture;
}

// Reads a pixel by its row in memory, where row 0 is the bottom line of the image, and turns BGRA
// back into RGBA. It assumes 32 bits per pixel and checks no bounds.
Rgba MemoryPixel(PixImage* image, int x, int row) {
    const BYTE* pixel = PixBits(image) + row * PixStride(image) + 4 * x;
    return {pixel[2], pixel[1], pixel[0], pixel[3]};
}

// Takes y from the top, as TestImage does, and flips it into a memory row.
Rgba PixelAt(PixImage* image, int x, int y) {
    return MemoryPixel(image, x, PixHeight(image) - 1 - y);
}

Picture SolidPicture(int width, int height, DWORD argb) {
    Picture picture(PixCreate());
    // The fill runs only if sizing succeeded, and failure of either ends in the same exception.
    if (!PixSetSize(picture.get(), width, height, 32) || !PixFill(picture.get(), argb))
        throw std::runtime_error("SolidPicture");
    return picture;
}

// Only the sign of the height and the order of the rows differ between the two layouts; the pixel
// byte count stays positive. Alpha is dropped.
std::string EncodeBmp24(const TestImage& image, bool topDown) {
    const int row = PaddedRow(image.width, 24);
    std::string bytes =
        BmpHeaders(image.width, topDown ? -image.height : image.height, 24, 0, row * image.height);
    for (int fileRow = 0; fileRow < image.height; ++fileRow) {
        const int y = topDown ? fileRow : image.height - 1 - fileRow;
        // Starting from a zeroed row of padded length leaves the bytes after the last pixel as
        // zero padding.
        std::string line(row, '\0');
        for (int x = 0; x < image.width; ++x) {
            line[3 * x] = static_cast<char>(image.At(x, y).b);
            line[3 * x + 1] = static_cast<char>(image.At(x, y).g);
            line[3 * x + 2] = static_cast<char>(image.At(x, y).r);
        }
        bytes += line;
    }
    return bytes;
}

// Rows go bottom-up and need no padding, since four bytes per pixel always end on a four-byte
// boundary. Alpha is stored as the fourth byte.
std::string EncodeBmp32(const TestImage& image) {
    std::string bytes =
        BmpHeaders(image.width, image.height, 32, 0, 4 * image.width * image.height);
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const Rgba& colour = image.At(x, y);
            bytes += {static_cast<char>(colour.b), static_cast<char>(colour.g),
                      static_cast<char>(colour.r), static_cast<char>(colour.a)};
        }
    return bytes;
}

// The red channel of each pixel in indexes is its palette index; the other channels are ignored.
// Indexes should stay below table.size(), which isn't checked. Table entries are stored as blue,
// green, red and a zero byte.
std::string EncodeBmp8(const TestImage& indexes, const std::vector<Rgba>& table) {
    const int row = PaddedRow(indexes.width, 8);
    std::string bytes = BmpHeaders(indexes.width, indexes.height, 8,
                                   static_cast<std::uint32_t>(table.size()), row * indexes.height);
    for (const Rgba& colour : table)
        bytes += {static_cast<char>(colour.b), static_cast<char>(colour.g),
                  static_cast<char>(colour.r), '\0'};
    for (int y = indexes.height - 1; y >= 0; --y) {
        std::string line(row, '\0');
        for (int x = 0; x < indexes.width; ++x) line[x] = static_cast<char>(indexes.At(x, y).r);
        bytes += line;
    }
    return bytes;
}

namespace {

std::string CompressJpeg(const BYTE* pixels, int width, int height, int format, int quality,
                         int flags = 0) {
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // With a null buffer and zero length TurboJPEG allocates the output itself, hence tjFree
    // below. A pitch of 0 means tightly packed rows, and 4:4:4 keeps chroma at full resolution so
    // colour edges don't smear into neighbouring pixels.
    const int result = tjCompress2(handle, pixels, width, 0, height, format, &buffer, &length,
                                   TJSAMP_444, quality, flags);
    tjDestroy(handle);
    if (result != 0) throw std::runtime_error("tjCompress2");
    std::string bytes(reinterpret_cast<const char*>(buffer), length);
    tjFree(buffer);
    return bytes;
}

}  // namespace

std::string EncodeJpeg(const TestImage& image, int quality, bool progressive) {
    // The cast relies on Rgba being exactly four bytes in r, g, b, a order. JPEG has no alpha, so
    // that channel is ignored.
    return CompressJpeg(reinterpret_cast<const BYTE*>(image.pixels.data()), image.width,
                        image.height, TJPF_RGBA, quality, progressive ? TJFLAG_PROGRESSIVE : 0);
}

std::string EncodeCmykJpeg(const TestImage& image) {
    // Inverted inks: cyan' = red, magenta' = green, yellow' = blue, black' = 255 (no black).
    std::vector<BYTE> inks;
    // Pure red (255, 0, 0) becomes 255, 0, 0, 255: no cyan, full magenta and yellow, no black.
    // Alpha is discarded.
    for (const Rgba& colour : image.pixels)
        inks.insert(inks.end(), {colour.r, colour.g, colour.b, 255});
    return CompressJpeg(inks.data(), image.width, image.height, TJPF_CMYK, 95);
}

std::string EncodePng(const TestImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t length = 0;
    // This macro passes no output buffer, so libpng only stores the needed size in length. The
    // second call does the writing and updates length to the bytes really used, to which the
    // string is then cut.
    png_image_write_get_memory_size(png, length, 0, image.pixels.data(), 0, nullptr);
    std::string bytes(length, '\0');
    if (!png_image_write_to_memory(&png, bytes.data(), &length, 0, image.pixels.data(), 0, nullptr))
        throw std::runtime_error("png_image_write_to_memory");
    bytes.resize(length);
    return bytes;
}

// Gives each distinct opaque colour a palette index in order of first appearance and reserves
// index 255 for transparent pixels. The image must therefore have at most 255 opaque colours. Only
// alpha 0 counts as transparent; any other alpha is written as opaque.
std::string EncodeGif(const TestImage& image, bool interlaced) {
    std::map<std::uint32_t, int> indexes;
    std::vector<GifColorType> colours;
    std::vector<GifByteType> pixels;
    const int transparent = 255;
    for (const Rgba& colour : image.pixels) {
        if (colour.a == 0) {
            pixels.push_back(transparent);
            continue;
        }
        const std::uint32_t key = (colour.r << 16) | (colour.g << 8) | colour.b;
        // emplace leaves an existing entry alone, so a repeated colour reuses its first index and
        // the palette grows only for new ones.
        auto [entry, added] = indexes.emplace(key, static_cast<int>(colours.size()));
        if (added) colours.push_back({colour.r, colour.g, colour.b});
        pixels.push_back(static_cast<GifByteType>(entry->second));
    }
    // The colour map below copies 256 entries from this vector, so it must be filled up to that
    // size.
    colours.resize(256);
    std::string bytes;
    GifFileType* file = EGifOpen(&bytes, AppendToString, nullptr);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // Transparency is a GIF89 feature, so the version is set before the header is written by
    // EGifPutScreenDesc.
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, image.width, image.height, 8, 0, map);
    GraphicsControlBlock control{};
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const size_t extensionLength = EGifGCBToExtension(&control, extension);
    // A graphics control block applies to the image that follows it, so it has to precede the
    // image descriptor.
    EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength), extension);
    EGifPutImageDesc(file, 0, 0, image.width, image.height, interlaced, nullptr);
    const int firsts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    // The interlaced argument above only sets a flag; giflib writes lines in the order it gets
    // them, so the passes are done here. For height 8 the rows go out as 0, 4, 2, 6, 1, 3, 5, 7.
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? firsts[pass] : 0; y < image.height;
             y += interlaced ? steps[pass] : 1)
            EGifPutLine(file, pixels.data() + y * image.width, image.width);
    // Closing writes the GIF trailer, so bytes is complete only after this call. giflib keeps its
    // own copy of the map, which leaves this one to be freed separately.
    EGifCloseFile(file, nullptr);
    GifFreeMapObject(map);
    return bytes;
}

std::string EncodeTiff(const TestImage& image, const TiffLayout& layout) {
    static std::atomic<int> counter{0};
    // The process id separates test processes running at once, and the atomic counter separates
    // calls and threads within one process.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("pixara-fixture-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    // Grey images store one sample per pixel, taken from the red channel; otherwise all four
    // channels are written.
    const int samples = layout.grey ? 1 : 4;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 layout.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    // This only sets the tag. Pixels are still written in the image's own row and column order, so
    // turning them is left to the reader.
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.orientation);
    if (!layout.grey) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const auto sample = [&](int x, int y, int s) -> std::uint8_t {
        const Rgba& colour = image.At(x, y);
        const BYTE values[] = {colour.r, colour.g, colour.b, colour.a};
        return values[s];
    };
    // Separate RGBA planes give 4 planes of 1 sample per pixel; interleaved RGBA gives 1 plane of
    // 4. The loops below work for both, with planeSample picking the channel from the plane or
    // from the position within the pixel.
    const int planes = layout.separatePlanes ? samples : 1;
    const int perPixel = layout.separatePlanes ? 1 : samples;
    const auto planeSample = [&](int x, int y, int plane, int s) {
        return sample(x, y, layout.separatePlanes ? plane : s);
    };
    if (layout.tiled) {
        constexpr int kTile = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(kTile) * kTile * perPixel);
        for (int plane = 0; plane < planes; ++plane)
            for (int top = 0; top < image.height; top += kTile)
                for (int left = 0; left < image.width; left += kTile) {
                    // Tiles at the right and bottom edges may be only partly covered, and clearing
                    // keeps the previous tile's pixels out of the rest. In an image 20 wide, the
                    // second tile holds columns 16 to 19 and zeros in its other 12.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = top; y < std::min(top + kTile, image.height); ++y)
                        for (int x = left; x < std::min(left + kTile, image.width); ++x)
                            for (int s = 0; s < perPixel; ++s)
                                tile[((y - top) * kTile + (x - left)) * perPixel + s] =
                                    planeSample(x, y, plane, s);
                    TIFFWriteTile(tiff, tile.data(), left, top, 0,
                                  static_cast<std::uint16_t>(plane));
                }
    } else {
        // Zero leaves the tag unset, so libtiff's default strip size applies.
        if (layout.rowsPerStrip != 0) TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * perPixel);
        // One plane is finished before the next begins, so rows reach libtiff in ascending order
        // within each plane, as compressed strips require.
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < image.height; ++y) {
                for (int x = 0; x < image.width; ++x)
                    for (int s = 0; s < perPixel; ++s)
                        row[x * perPixel + s] = planeSample(x, y, plane, s);
                TIFFWriteScanline(tiff, row.data(), y, static_cast<std::uint16_t>(plane));
            }
    }
    // Closing flushes the data and writes the directory, so the file can't be read back before
    // this.
    TIFFClose(tiff);
    return ReadAndRemove(path);
}

// Inserts an APP1 segment directly after the two-byte start marker of the JPEG. The input must
// already begin with that marker; a string shorter than two bytes makes substr throw. The byte
// order argument affects only the embedded TIFF block.
std::string WithExifOrientation(const std::string& jpeg, int orientation, bool bigEndian) {
    auto put16 = [&](std::string& bytes, std::uint32_t value) {
        if (bigEndian) {
            bytes.push_back(static_cast<char>(value >> 8));
            bytes.push_back(static_cast<char>(value & 0xFF));
        } else {
            PutLe16(bytes, value);
        }
    };
    auto put32 = [&](std::string& bytes, std::uint32_t value) {
        if (bigEndian) {
            put16(bytes, value >> 16);
            put16(bytes, value & 0xFFFF);
        } else {
            PutLe32(bytes, value);
        }
    };
    std::string tiff = bigEndian ? "MM" : "II";
    put16(tiff, 42);
    // The directory starts at offset 8, right behind this header, counted from the byte order mark
    // and not from the start of the segment.
    put32(tiff, 8);
    put16(tiff, 1);       // one entry
    put16(tiff, 0x0112);  // orientation
    put16(tiff, 3);       // SHORT
    put32(tiff, 1);
    // A SHORT sits in the first two bytes of the four-byte value field in either byte order, so
    // the padding follows it. Orientation 6 gives 00 06 00 00 big-endian and 06 00 00 00
    // little-endian.
    put16(tiff, static_cast<std::uint32_t>(orientation));
    put16(tiff, 0);
    put32(tiff, 0);  // no next directory
    // The explicit length keeps the two zero bytes, which a plain C string conversion would cut
    // off.
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xFF\xE1";
    // JPEG lengths are big-endian whatever bigEndian says, and they count their own two bytes but
    // not the marker. Here the payload is 6 + 26 = 32 bytes, so the length is 34, stored as 00 22.
    segment.push_back(static_cast<char>((payload.size() + 2) >> 8));
    segment.push_back(static_cast<char>((payload.size() + 2) & 0xFF));
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

std::u16string Wide(const std::filesystem::path& path) {
    const std::string text = path.string();
    // Each byte becomes one UTF-16 unit without decoding, which is correct only for ASCII.
    return std::u16string(text.begin(), text.end());  // test paths are ASCII
}

// Compares each channel on its own, alpha included, with the limit itself allowed: at tolerance 3,
// 250 matches 253 but not 254. Tolerance 0 asks for equality.
bool IsNear(const Rgba& actual, const Rgba& expected, int tolerance) {
    return std::abs(actual.r - expected.r) <= tolerance &&
           std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance &&
           std::abs(actual.a - expected.a) <= tolerance;
}

}  // namespace fixtures
