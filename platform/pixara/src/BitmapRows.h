// Expanding rows of uncompressed bitmaps (1, 4, 8 bits with a colour table, 16-bit 5-5-5, 24 and
// 32 bits) into 32-bit B, G, R, A rows: shared by the BMP reader and PixTo32.
#pragma once

#include "win/comlite.h"

// A colour table of `count` 4-byte entries (B, G, R, unused). Indexes past the end give opaque
// black.
struct ColourTable {
    const BYTE* entries = nullptr;
    unsigned count = 0;
};

// Expands `width` pixels of a row at `bits` per pixel. 32-bit rows are copied with their alpha;
// every other depth gives alpha 255.
void ExpandRowTo32(const BYTE* source, int bits, const ColourTable& table, BYTE* target, int width);
