// Pixara, the image library: 32-bit pictures that every library of the system and the main
// program draw in, with loading and saving, scaling, rotation, warping, blending, blurring and
// YUV 4:2:0 conversion. The libraries keep pictures as opaque handles and call these functions.
//
// A picture (PixImage) owns a 40-byte bitmap info header (followed by a colour table for 8 bits
// per pixel or fewer) and a pixel buffer. Pixels are 32-bit B, G, R, A bytes, alpha not
// premultiplied (0 transparent, 255 opaque); rows are stride bytes apart (width x 4 for 32 bits)
// and stored bottom-up: the first row in memory is the bottom row of the picture as shown. Only
// PixSetSize, PixHeader, PixCopy and PixTo32 deal with other depths (1, 4, 8, 16 and 24 bits, for
// bitmaps that callers read themselves); every other operation needs 32-bit pictures and answers
// 0 (or null) for anything else.
//
// Positions: unless an operation says otherwise, a position (x, y) is column x and row y counted
// from the first pixel in memory, so drawing at (x, y) puts the source's first pixel on that
// destination pixel and keeps both pictures' row order. Geometric operations sample at fractional
// positions (bilinear, weighting colours by alpha), so slow pans and zooms move smoothly.
//
// A picture handle points to a PixImage (below): the library's own pictures and the object base's
// DibImage both derive from it, so a DibImage may be passed wherever a picture is expected; the
// library resizes a picture through its Create, frees it through its destructor, and (PixLoad)
// hands it new buffers from malloc, where every picture's buffers come from.
//
// Results: functions answering INT give non-zero for success and 0 for failure; a failed call
// leaves its output picture as it was unless it says otherwise. Null handles are refused, never
// dereferenced. Operations on different pictures may run on different threads at the same time;
// one picture is used by one thread at a time. No function throws.
//
// The original library was reached by ordinal; here each operation is exported by name:
//
//   ordinal   exported name         ordinal   exported name
//   1         PixCreate             405       PixFlip
//   2         PixFree               410       PixWideToAnsi
//   5         PixLoad               411       PixAnsiToWide
//   6         PixSave               505       PixDrawOver
//   8         PixSetSize            507       PixDrawRotated
//   9         PixHeader             511       PixWarp
//   10        PixBits               520       PixBlur
//   11        PixStride             522       PixAssign
//   12        PixBitCount           528       PixGrow
//   13        PixWidth              536       PixOutline
//   14        PixHeight             537       PixWarpAlpha
//   16        PixCopy               538       PixCompose
//   19        PixResample           540       PixMaskFrame
//   21        PixRotate             541       PixBlend
//   23        PixFill               601       PixFromYuv420
//   36        PixByteSize           602       PixToYuv420
//   37        PixFromBitmap         604       PixTo32
//   40        PixDraw               701       PixNewImage
//   301       PixStartup            703       PixCacheGet
//   302       PixShutdown           704       PixCachePut
//   403       PixScale              705       PixFreeImage
//   (name)    DICreate, DIDestroy, DISetContent, YUV420ToRGB, ippResize, DIGetWidth, DIGetHeight
//   (name)    PixLoadToFit, this system's own: loading a photo reduced for the size it is shown at
//   (name)    PixLoadFailure, this system's own: why a picture file did not load
//   (name)    PixIsPictureFile, this system's own: whether a file is a picture, without decoding
//   (name)    PixSavePng, this system's own: a PNG file compressed for size or for speed
//   (name)    PixGrowPlane, PixBlurPlane, PixBlendRow, this system's own: the growing, blurring
//             and blending rules on alpha planes and pixel rows, for callers that fuse steps
//   (name)    PixRowsToYuv420, this system's own: a band of a picture's rows into planar YUV,
//             so that bands of one frame convert at once on several threads
#pragma once

#include "win/bitmap.h"
#include "win/comlite.h"

#define PIXARA_API __attribute__((visibility("default")))

struct MediaSample;  // the stream sample record of the object base (base/media/StreamRecords.h)

// What every picture is: Create(width, height, bits) first among its virtual functions, then its
// destructor; then the stride (bytes per row), the pixel buffer and the header block, both from
// malloc and owned. Create keeps everything when the header already has that width, height and
// depth, and otherwise makes a cleared header (with a colour table at 8 bits or fewer) and cleared
// pixels of stride x height + 4 bytes, answering 1, or 0 when it cannot. Callers reach the fields
// through the functions below; the fields are the library's.
class PixImage {
public:
    PixImage(const PixImage&) = delete;
    PixImage& operator=(const PixImage&) = delete;
    virtual BOOL Create(INT width, INT height, INT bits) = 0;
    virtual ~PixImage() = default;

    INT m_stride = 0;
    BYTE* m_pixels = nullptr;
    BITMAPINFOHEADER* m_header = nullptr;

protected:
    PixImage() = default;

    // The header a Create writes into its cleared header block.
    static void WriteHeader(BITMAPINFOHEADER& header, INT width, INT height, INT bits, INT stride) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bits);
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(static_cast<long long>(stride) * height);
    }
};

// Largest picture any operation makes or loads: 2^28 pixels (1 GiB at 32 bits).
inline constexpr long long kPixMaxPixels = 1LL << 28;

// Most bytes of coefficients a progressive JPEG's decoder may hold. Its scans each refine the
// whole picture, so it keeps the coefficients of the whole picture whatever size the picture is
// loaded at: two bytes a sample, 3 bytes a pixel with the usual halved colour resolution (4:2:0),
// 6 with full colour resolution, 8 in print colours (CMYK). 2^30 bytes (1 GiB, what a picture of
// kPixMaxPixels takes at 32 bits) holds 178 million pixels at full colour resolution, 134 million
// in print colours, and any picture of fewer colour samples up to kPixMaxPixels.
inline constexpr long long kPixMaxJpegCoefficientBytes = 1LL << 30;

// Why a picture file did not load (PixLoadFailure).
inline constexpr INT kPixLoadOk = 0;
inline constexpr INT kPixLoadUnreadable = 1;   // missing, not a regular file, or not allowed
inline constexpr INT kPixLoadNotAPicture = 2;  // in none of the formats the library reads
inline constexpr INT kPixLoadUnsupported = 3;  // a kind the library does not read: a JPEG of other
                                               // than 8 bits a sample, a JPEG or PNG in a BMP
inline constexpr INT kPixLoadTooLarge = 4;     // more than kPixMaxPixels, a progressive JPEG of
                                               // more than kPixMaxJpegCoefficientBytes of
                                               // coefficients, or a file past 1 GiB
inline constexpr INT kPixLoadCutShort = 5;     // empty, or the data ends before the picture does
inline constexpr INT kPixLoadDamaged = 6;      // anything else the decoders refuse

extern "C" {

// --- Library ---------------------------------------------------------------------------------

// Counted start and stop: several libraries start the library on load and stop it on unload; it
// stays up until the PixShutdown that matches the first PixStartup, which empties the picture
// cache. Every other function also works without a start. PixStartup answers the new count;
// PixShutdown the count left (an unmatched call changes nothing and answers 0).
PIXARA_API INT PixStartup();
PIXARA_API INT PixShutdown();

// --- Pictures --------------------------------------------------------------------------------

PIXARA_API PixImage* PixCreate();          // a new empty picture (no header, no pixels), or null
PIXARA_API void PixFree(PixImage* image);  // frees the picture; null is ignored

// Sizes the picture to width x height at 1, 4, 8, 16, 24 or 32 bits and clears every pixel byte
// (and the colour table) to 0. Refuses sizes below 1, depths not listed and more than
// kPixMaxPixels pixels, leaving the picture as it was.
PIXARA_API INT PixSetSize(PixImage* image, INT width, INT height, INT bits);

// The picture's bitmap info header (biSizeImage = stride x height), followed by room for
// 2^bits colour-table entries at 8 bits or fewer; null for an empty picture. Callers may fill
// the colour table and may set fields of the header, but must keep its width, height and depth.
PIXARA_API BITMAPINFOHEADER* PixHeader(PixImage* image);
PIXARA_API BYTE* PixBits(PixImage* image);  // the pixels, null when it has none
PIXARA_API INT PixStride(PixImage* image);  // bytes per row (a multiple of 4), 0 when empty
PIXARA_API INT PixBitCount(PixImage* image);
PIXARA_API INT PixWidth(PixImage* image);
PIXARA_API INT PixHeight(PixImage* image);
PIXARA_API INT PixByteSize(PixImage* image);  // stride x height, 0 when empty

// Fills every pixel of a 32-bit picture with the colour 0xAARRGGBB (0xFF000000 is opaque black).
PIXARA_API INT PixFill(PixImage* image, DWORD argb);

// target becomes a copy of source: size, depth, colour table and pixels. Refused when source has
// no pixels.
PIXARA_API INT PixCopy(PixImage* target, PixImage* source);

// Same as PixCopy. The two trailing arguments are (0, 1), the only combination callers use;
// any other combination is refused.
PIXARA_API INT PixAssign(PixImage* target, PixImage* source, INT mode, INT whole);

// A new 32-bit picture holding a copy of a bitmap given by its 40-byte info header and pixels:
// BI_RGB at 24 or 32 bits (24-bit pixels get alpha 255), bottom-up or top-down (negative height;
// the copy is bottom-up). Sizes come from the header's width, height and depth, never from
// biSizeImage. Null for anything else.
PIXARA_API PixImage* PixFromBitmap(const BITMAPINFOHEADER* header, const void* pixels);

// A new 32-bit picture with the content of a 1, 4, 8 (colour table: biClrUsed entries, or
// 2^bits when 0), 16 (5-5-5), 24 or 32-bit BI_RGB picture, alpha 255 except for 32-bit sources,
// whose alpha is kept. The picture passed in is left as it was; null when it cannot be converted.
PIXARA_API PixImage* PixTo32(PixImage* image);

// Made with a size, for callers that pair them with the cache: a new 32-bit picture of
// width x height with every byte 0 (the flag, 0 or 1, changes nothing), and its release.
// PixFreeImage frees any picture, including those of PixCacheGet.
PIXARA_API PixImage* PixNewImage(INT width, INT height, INT flag);
PIXARA_API void PixFreeImage(PixImage* image);

// --- Files -----------------------------------------------------------------------------------

// Decodes a picture file (UTF-16 path) into the picture as 32 bits: JPEG (turned upright by its
// EXIF orientation, alpha 255), PNG (alpha kept), BMP (uncompressed 1, 4, 8, 16, 24 and 32 bits;
// a 32-bit BMP whose alpha bytes are all 0 counts as opaque), GIF (first frame on its logical
// screen, transparent elsewhere) and TIFF. The format is told by the file's content. Refuses
// empty, truncated, corrupt and compressed-BMP files, sizes of 0 and pictures above
// kPixMaxPixels (progressive JPEGs above kPixMaxJpegCoefficientBytes of coefficients) or larger
// than the file's data can hold, before allocating them.
PIXARA_API INT PixLoad(PixImage* image, LPCWSTR path);

// Loads a picture file as PixLoad does, for a caller that will fit it into a width x height box
// keeping its aspect ratio (a scaled copy, thumbnails): a JPEG may come out reduced to 1/2, 1/4 or
// 1/8 of its size by TurboJPEG's scaled decoding, faster than decoding it whole and in a quarter
// of the memory or less; a PNG, BMP, GIF or TIFF is read row by row (a TIFF stored in tiles or
// planes: a band of rows at a time) and reduced by any whole factor, each block of pixels
// becoming their average, so that only the reduced picture is held whole. It is reduced as far
// as it stays at least as wide as the box or at least as high (so that fitting it into the box
// never enlarges it): a picture that fits the box loads whole. Besides the file's bytes and the
// reduced picture, a load holds a row or a band of rows, or for a progressive JPEG the
// coefficients of the whole picture (kPixMaxJpegCoefficientBytes). size[0] and size[1] receive
// the width and height of the whole upright picture, as PixLoad would give them. Fails as PixLoad
// does, and for a null size or a box below 1 x 1, leaving the picture and size as they were. A
// picture loaded again and again (photo after photo of one camera) keeps its memory: an upright
// JPEG that reduces to the picture's present 32-bit size is decoded into the picture's own
// buffer, so a failure of such a load keeps the picture's size but not its pixels.
PIXARA_API INT PixLoadToFit(PixImage* image, LPCWSTR path, INT width, INT height, INT* size);

// Why the calling thread's last PixLoad or PixLoadToFit failed, as told from the file (one of
// the kPixLoad codes); kPixLoadOk after one that held.
PIXARA_API INT PixLoadFailure();

// 1 when the file begins as a picture in one of the formats PixLoad reads, from its first bytes
// alone: nothing is decoded, so a damaged picture file answers 1 too and PixLoad tells the rest.
// 0 for any other file, and for a missing, unreadable or irregular one.
PIXARA_API INT PixIsPictureFile(LPCWSTR path);

// Writes a 32-bit picture, in the format its extension names (ASCII letters of any case):
// ".bmp" a 32-bit BI_RGB bitmap (alpha kept), ".jpg"/".jpeg" JPEG at quality 90, ".png" PNG with
// alpha. The file is written beside the target under a temporary name and renamed over it, so a
// failed save leaves the old file. Other extensions are refused. A failed save leaves in errno
// the error number of the write that failed (ENOSPC for a full disk ...), 0 when the picture
// could not be encoded and nothing was written.
PIXARA_API INT PixSave(PixImage* image, LPCWSTR path);

// The two compressions of PixSavePng.
inline constexpr INT kPixPngSmallest = 0;  // what PixSave writes
inline constexpr INT kPixPngFastest = 1;   // stored, unfiltered: for frames written by the dozen

// Writes a 32-bit picture as a PNG file with alpha whatever the path's extension, compressed as
// `compression` asks (kPixPngSmallest or kPixPngFastest; any other value is refused), replacing
// the file as PixSave does.
PIXARA_API INT PixSavePng(PixImage* image, LPCWSTR path, INT compression);

// --- Scaling and geometry --------------------------------------------------------------------

// Resamples source into the size the target already has (both 32-bit), bilinear, alpha like the
// colours. filter 0 scales in one step; any other value (the thumbnail quality) first halves the
// picture with exact 2 x 2 averages while it is at least twice the target's size both ways, so
// strong reductions average instead of skipping pixels. A constant colour keeps its levels
// (within one for the levels 1 and 129); an opaque picture stays opaque, black and white stay.
PIXARA_API INT PixScale(PixImage* source, PixImage* target, INT filter);

// Same as PixScale with the arguments in the other order; mode as PixScale's filter.
PIXARA_API INT PixResample(PixImage* target, PixImage* source, INT mode);

// A new picture: mode 0 mirrors left to right, 1 reverses the row order, 2 does both (a half
// turn). Null for another mode.
PIXARA_API PixImage* PixFlip(PixImage* source, INT mode);

// target becomes source turned by `degrees` about its centre: counter-clockwise for a positive
// angle as seen with the picture's first row in memory shown at the top (its callers turn
// top-down title pictures), into the bounding box of the turned picture (a quarter turn of a
// w x h picture gives h x w), with transparent corners. Multiples of 90 degrees are exact.
PIXARA_API INT PixRotate(PixImage* target, PixImage* source, double degrees);

// Draws source over target (alpha compositing), scaled by (scaleX, scaleY) and turned by
// `degrees` about its own centre, counter-clockwise for a positive angle as seen with the first
// row in memory shown at the bottom (how bottom-up pictures are shown). Placement: the centre of
// the drawn picture lies at column x + w / 2 and row h / 2 - y of the target, counted from its
// first pixel in memory (w, h: the source's size). Shown bottom-up, x moves the picture right and
// y moves it down from the spot where the unscaled picture sits in the target's bottom-left
// corner; for a source of the target's size, (x, y) is the offset of its top-left corner from
// the target's top-left corner, y growing downward. Fractional x and y move it by fractions of a
// pixel. Refuses scale factors of 0 or below and values that are not finite.
PIXARA_API INT PixDrawRotated(PixImage* target, PixImage* source, double degrees, double x,
                              double y, double scaleX, double scaleY);

// Draws source over target (alpha compositing) mapped onto the quadrilateral whose corners are
// given as eight doubles (x0, y0, x1, y1, x2, y2, x3, y3) in target pixels, x from the left and y
// counted in rows from the first row in memory: corner 0 receives the source's first pixel
// corner (0, 0), corner 1 (w, 0), corner 2 (w, h), corner 3 (0, h); for bottom-up pictures shown
// upright these are its bottom-left, bottom-right, top-right and top-left corners. The mapping
// is a perspective one, so a parallelogram gives an affine warp. Refuses a degenerate or
// non-finite quad.
PIXARA_API INT PixWarp(PixImage* target, PixImage* source, const double* quad);
// Same as PixWarp, with the source's alpha multiplied by `alpha` / 255 (0 to 255).
PIXARA_API INT PixWarpAlpha(PixImage* target, PixImage* source, const double* quad, INT alpha);

// --- Drawing and blending --------------------------------------------------------------------
// Drawing is alpha compositing of the source over the target ("over"): with source alpha s and
// target alpha t (0..1), the result alpha is s + t (1 - s) and each colour
// (Cs s + Ct t (1 - s)) / alpha. Transparent source pixels leave the target as it was; only the
// area where the two pictures overlap is touched.

// Draws the rectangle of source that starts at (sourceX, sourceY) and is width x height pixels
// (-1: to the source's edge) over target at (x, y), with opacity `opacity` percent (0 to 100)
// and scaled by `scale` percent (100: unscaled; other values sample at fractional positions).
PIXARA_API INT PixDraw(PixImage* target, PixImage* source, INT x, INT y, INT width, INT height,
                       INT sourceX, INT sourceY, INT opacity, INT scale);

// Draws the whole source over target at (x, y), fully opaque.
PIXARA_API INT PixDrawOver(PixImage* target, PixImage* source, INT x, INT y);

// output becomes top drawn over bottom at (0, 0), at bottom's size; output may be bottom itself.
PIXARA_API INT PixCompose(PixImage* output, PixImage* top, PixImage* bottom);

// Draws source over target at (0, 0) with opacity `opacity` percent (0 to 100).
PIXARA_API INT PixBlend(PixImage* target, PixImage* source, INT opacity);

// target becomes source blurred by a box filter: every byte of every pixel (alpha included)
// becomes the mean, truncated, of that byte over the (2 radius + 1)^2 square around the pixel
// clipped to the picture. A radius not below the width or the height becomes
// min(width, height) - 1; radius 0 copies; a negative radius is refused. target may be source.
PIXARA_API INT PixBlur(PixImage* target, PixImage* source, INT radius);

// Grows the covered (non-transparent) area of the picture by n pixels in place: each alpha
// becomes the largest alpha within a distance of n pixels (a disc); colour bytes stay as they
// are and the size does not change. n = 0 changes nothing; a negative n is refused.
PIXARA_API INT PixGrow(PixImage* image, INT n);

// target becomes the outline of source grown by `size` pixels: a (w + 2 size) x (h + 2 size)
// picture in the colour (red, green, blue, alpha: 0 to 255 each) whose alpha is source's alpha,
// placed at (size, size) and grown as by PixGrow, times the colour's alpha / 255.
PIXARA_API INT PixOutline(PixImage* target, PixImage* source, INT red, INT green, INT blue,
                          INT alpha, INT size);

// Alpha planes and pixel rows, for callers that draw several steps in one pass without the
// pictures between them. A plane is width x height bytes, rows one after another.

// Grows the plane's covered (non-zero) area by n pixels in place, as PixGrow grows an alpha.
PIXARA_API INT PixGrowPlane(BYTE* plane, INT width, INT height, INT n);

// target, a plane of the same size, becomes source blurred as PixBlur blurs each byte, with the
// same treatment of the radius. target must not be source.
PIXARA_API INT PixBlurPlane(BYTE* target, const BYTE* source, INT width, INT height, INT radius);

// Draws `count` source pixels over as many target pixels of a row, fully opaque, by the rule
// PixDraw draws with.
PIXARA_API INT PixBlendRow(BYTE* target, const BYTE* source, INT count);

// target becomes source masked by a video frame, drawn over base: the mask is the frame's alpha
// plane when it has one, else its luma mapped from studio range (16 -> 0, 235 -> 255), scaled to
// source's size (the frame's rows are top-down, so its top row masks the source's top, last row
// in memory); each source alpha is multiplied by the mask / 255 and the result is drawn over base
// at (0, 0) into target at base's size. target may be base. The frame must be a planar YUV 4:2:0
// video sample.
PIXARA_API INT PixMaskFrame(PixImage* target, PixImage* base, PixImage* source,
                            const MediaSample* frame);

// --- YUV 4:2:0 -------------------------------------------------------------------------------
// Planar YUV 4:2:0 with BT.601 studio range (Y 16..235, U and V 16..240, 128 neutral), rows
// top-down: Y of width x height bytes, U and V of ((width + 1) / 2) x ((height + 1) / 2) bytes,
// each plane with its own stride (at least its width).

// Converts a frame of the picture's size (set before with PixSetSize, 32 bits) into the picture;
// alpha becomes 255.
PIXARA_API INT PixFromYuv420(PixImage* image, const BYTE* y, INT yStride, const BYTE* u,
                             INT uStride, const BYTE* v, INT vStride);
// Converts the picture into planes of its size; alpha is ignored.
PIXARA_API INT PixToYuv420(BYTE* y, INT yStride, BYTE* u, INT uStride, BYTE* v, INT vStride,
                           PixImage* image);
// As PixToYuv420 for `rows` rows of the picture from row `firstRow` (counted from the top, even),
// into planes whose first row is that row's: the same bytes PixToYuv420 gives those rows.
PIXARA_API INT PixRowsToYuv420(BYTE* y, INT yStride, BYTE* u, INT uStride, BYTE* v, INT vStride,
                               PixImage* image, INT firstRow, INT rows);

// --- Picture cache ---------------------------------------------------------------------------
// Scaled copies of picture files (photo frames) kept by path and size, at most 64 MiB of pixels
// in all; the least recently used go first. Safe from any thread.

// A new picture holding a copy of the cached picture of that path and size, or null; the caller
// frees it (PixFreeImage or PixFree).
PIXARA_API PixImage* PixCacheGet(LPCWSTR path, INT width, INT height);
// Stores a copy of a 32-bit picture of width x height under path and that size, replacing an
// earlier one. The caller keeps its picture. Refused when the picture is not of that size.
PIXARA_API INT PixCachePut(PixImage* image, INT width, INT height, LPCWSTR path);

// --- Text ------------------------------------------------------------------------------------
// Paths and font names are UTF-8 at the system boundary ("the system code page" of the callers).
// Both conversions write at most `capacity` bytes including the terminating zero, never cut a
// character in two, and answer the units written without the terminator (0 for a null argument
// or a capacity too small for the terminator).

// Zero-terminated UTF-16 text to UTF-8.
PIXARA_API INT PixWideToAnsi(LPCWSTR text, char* buffer, INT capacity);
// Zero-terminated UTF-8 text to UTF-16; `capacity` is the buffer's size in bytes.
PIXARA_API INT PixAnsiToWide(const char* text, WCHAR* buffer, INT capacity);

// --- Conversion preview (main program) -------------------------------------------------------
// The same pictures under the names the main program's conversion preview uses.

PIXARA_API PixImage* DICreate();                                                // as PixCreate
PIXARA_API void DIDestroy(PixImage* image);                                     // as PixFree
PIXARA_API INT DISetContent(PixImage* image, INT width, INT height, INT bits);  // as PixSetSize
PIXARA_API INT YUV420ToRGB(PixImage* image, const BYTE* y, INT yStride, const BYTE* u, INT uStride,
                           const BYTE* v, INT vStride);                  // as PixFromYuv420
PIXARA_API INT ippResize(PixImage* source, PixImage* target, INT mode);  // as PixScale
PIXARA_API INT DIGetWidth(PixImage* image);                              // as PixWidth
PIXARA_API INT DIGetHeight(PixImage* image);                             // as PixHeight
}

// --- Holding pictures in C++ -----------------------------------------------------------------
// OwnedPicture: a picture freed with PixFree when the holder goes; the one way C++ callers keep
// the pictures they make.
#include <memory>

struct PixFreer {
    void operator()(PixImage* image) const { PixFree(image); }
};
using OwnedPicture = std::unique_ptr<PixImage, PixFreer>;

// A new 32-bit picture of width x height with every byte 0; empty when it cannot be made.
inline OwnedPicture NewPicture(INT width, INT height) {
    OwnedPicture picture(PixCreate());
    if (picture && !PixSetSize(picture.get(), width, height, 32)) picture.reset();
    return picture;
}
