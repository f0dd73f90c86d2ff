// The picture file formats: telling a file's format from its first bytes, decoding a whole file
// held in memory into a new 32-bit bottom-up picture, and encoding a 32-bit picture into the
// bytes of a BMP, JPEG or PNG file. Pure functions over memory, so the decoders run under the
// sanitizers and the fuzzer; reading and writing files is FileAccess's job.
//
// Every decoder checks the size its header claims against kPixMaxPixels and against what the
// data can hold (the most pixels a byte of that format can expand to) before it allocates, and
// answers false, leaving the picture as it was, for truncated or corrupt data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Picture.h"

enum class PictureFormat { Unknown, Bmp, Jpeg, Png, Gif, Tiff };

// Bytes read in order from memory, for the libraries that pull their input through a callback.
struct ByteSource {
    const BYTE* data;
    std::size_t size;
    std::size_t position = 0;

    // Copies up to `length` bytes on from the position; answers how many there were.
    std::size_t Read(void* buffer, long long length);
};

PictureFormat SniffFormat(const BYTE* data, std::size_t size);
// The most bytes SniffFormat looks at.
inline constexpr std::size_t kFormatSignatureBytes = 8;

// Decodes into `picture`, a new empty picture that the decoder sizes at 32 bits; false on any
// failure (the picture may then hold anything and is thrown away).
bool DecodePicture(const BYTE* data, std::size_t size, CPicture& picture);

// A picture's width and height in pixels.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// Decodes as DecodePicture does, for a caller that will fit the picture into `box` keeping its
// aspect ratio: the picture may come out reduced (see DecodeJpegToFit, and DecodePngToFit for the
// other formats). `whole` receives the size of the whole picture as DecodePicture would give it.
bool DecodePictureToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                        PictureSize& whole);

bool DecodeBmp(const BYTE* data, std::size_t size, CPicture& picture);
// DecodeBmp reduced as DecodePngToFit reduces a PNG (RLE bitmaps too).
bool DecodeBmpToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                    PictureSize& whole);
bool DecodeJpeg(const BYTE* data, std::size_t size, CPicture& picture);
// DecodeJpeg through TurboJPEG's scaled decoding: reduced by 1/8, 1/4 or 1/2, the most that still
// leaves the upright picture at least as wide as `box` or at least as high, so that fitting it
// into the box never enlarges it; whole when no reduction does (a box of 0 x 0 asks for it
// whole). The same files are accepted and refused as by DecodeJpeg; `whole` receives the upright
// size of the whole picture. When `picture` already holds a 32-bit buffer of exactly the size an
// upright RGB picture decodes to, the decode goes into that buffer (no new memory); a failure
// then leaves the buffer's size but not its pixels.
bool DecodeJpegToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                     PictureSize& whole);
bool DecodePng(const BYTE* data, std::size_t size, CPicture& picture);
// DecodePng for a caller that will fit the picture into `box`: a picture at least twice as wide
// as the box or twice as high is read row by row and reduced by the largest whole factor that
// leaves it at least as wide as the box or at least as high, each block of pixels becoming their
// average (ReducedRows.h); otherwise it decodes whole. The same files are accepted and refused as
// by DecodePng; `whole` receives the size of the whole picture. An interlaced picture's passes
// come in any order of rows, so its sums are held for the whole reduced picture at once (16 bytes
// a pixel): its reduction is raised, where it must, to leave at most kMostInterlacedReducedPixels.
// The GIF and TIFF readers reduce the same way (an interlaced GIF like an interlaced PNG).
inline constexpr long long kMostInterlacedReducedPixels = 1LL << 22;
bool DecodePngToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                    PictureSize& whole);
bool DecodeGif(const BYTE* data, std::size_t size, CPicture& picture);
bool DecodeGifToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                    PictureSize& whole);
bool DecodeTiff(const BYTE* data, std::size_t size, CPicture& picture);
bool DecodeTiffToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                     PictureSize& whole);

// Why the bytes of a picture file do not decode, told from the data: one of the kPixLoad codes
// of Pixara.h, never kPixLoadOk (data that would decode reads as damaged).
INT DiagnosePicture(const BYTE* data, std::size_t size);
// The same for a BMP file, from the checks DecodeBmp makes before it decodes.
INT DiagnoseBmp(const BYTE* data, std::size_t size);

// True when a width x height picture is allowed and a file of `bytes` bytes can hold it, given
// that one byte of the format decodes to at most `pixelsPerByte` pixels.
bool IsPlausibleSize(long long width, long long height, std::size_t bytes, long long pixelsPerByte);

// The EXIF orientation (1 to 8) of a JPEG's APP1 segment; 1 when there is none or it is invalid.
int ReadJpegOrientation(const BYTE* data, std::size_t size);

// The value of a tag of a TIFF structure's first directory (a TIFF file, or the EXIF block of a
// JPEG), given as one SHORT or LONG; 0 when the directory has no such tag or it cannot be read.
std::uint32_t ReadTiffTag(const BYTE* tiff, std::size_t size, std::uint16_t tag);

// A JPEG's frame header (its start-of-frame segment): the bits a sample, the size, whether its
// scans are progressive, and the bytes of coefficients of the whole picture, which a decoder of
// progressive scans holds (at most kPixMaxJpegCoefficientBytes; 0 when the header names no
// components or impossible sampling factors); all 0 when there is none before the image data.
// Only 8-bit JPEGs are read: Debian 12's libjpeg-turbo 2.1 cannot decode the 12-bit ones of
// medical and scientific cameras.
struct JpegFrame {
    int precision = 0;
    long long width = 0;
    long long height = 0;
    bool progressive = false;
    long long coefficientBytes = 0;
};
JpegFrame ReadJpegFrame(const BYTE* data, std::size_t size);
int ReadJpegSamplePrecision(const BYTE* data, std::size_t size);
inline constexpr int kJpegReadablePrecision = 8;

// A new picture holding `source` turned upright from EXIF orientation 2 to 8 (1 copies it).
CPicture* Reoriented(const PixelView& source, int orientation);

bool EncodeBmp(const PixelView& view, std::vector<BYTE>& bytes);
bool EncodeJpeg(const PixelView& view, int quality, std::vector<BYTE>& bytes);
// How hard a PNG is compressed: to the smallest file (zlib's default level, libpng choosing a
// filter for each row), or fastest, for pictures written often and kept briefly such as frame
// dumps: zlib's level 0 (deflate's stored blocks, rows unfiltered), a file about the size of the
// pixels written at about the speed of a copy; any faster level still spends far longer
// compressing a photo-like picture than drawing it.
enum class PngCompression { kSmallest, kFastest };
bool EncodePng(const PixelView& view, std::vector<BYTE>& bytes,
               PngCompression compression = PngCompression::kSmallest);
