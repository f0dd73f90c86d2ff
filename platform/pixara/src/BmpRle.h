// The run-length encodings of Windows bitmaps, RLE8 and RLE4: runs of one index (two alternating
// indexes in RLE4), literal stretches, end of line, end of bitmap and delta escapes that skip
// pixels. Skipped pixels stay transparent black.
#pragma once

#include <cstddef>

#include "BitmapRows.h"
#include "ReducedRows.h"

// The most pixels a byte of run-length data may stand for: a run of 255 pixels takes two bytes,
// but escapes can skip whole rows, so a picture of a few bytes could claim any size; pictures
// that would make more than this many pixels per byte of their data are refused before anything
// is allocated.
inline constexpr long long kBmpRlePixelsPerByte = 1024;

// Decodes `size` bytes of RLE8 (`bits` 8) or RLE4 (`bits` 4) data of a picture of that size
// into the started rows, file row 0 at the bottom unless `topDown`. Runs and literals that pass
// the end of a row are cut there. False when the data ends before the end-of-bitmap escape and
// before the last row is reached.
bool DecodeBmpRle(const BYTE* data, std::size_t size, int bits, const ColourTable& table,
                  bool topDown, PictureSize picture, PictureRows& rows);
