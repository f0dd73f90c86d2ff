/*
 * Converts one bitmap row to four bytes per pixel, choosing the loop by depth once per row.
 * Nothing here checks buffer lengths, so the caller must supply a complete source row and room for
 * 4 * width target bytes.
 */
#include "BitmapRows.h"

#include <cstring>

namespace {

void PutColour(BYTE* target, BYTE blue, BYTE green, BYTE red) {
    target[0] = blue;
    target[1] = green;
    target[2] = red;
    target[3] = 255;
}

void PutIndexed(BYTE* target, unsigned index, const ColourTable& table) {
    if (index >= table.count) return PutColour(target, 0, 0, 0);
    const BYTE* entry = table.entries + 4 * index;
    PutColour(target, entry[0], entry[1], entry[2]);
}

// Repeats the top three bits in the low ones so the full range is reached: 31 gives 248 | 7 = 255,
// 16 gives 128 | 4 = 132.
BYTE Expand5(unsigned value) {
    return static_cast<BYTE>((value << 3) | (value >> 2));
}

}  // namespace

void ExpandRowTo32(const BYTE* source, int bits, const ColourTable& table, BYTE* target,
                   int width) {
    switch (bits) {
        case 32:
            std::memcpy(target, source, static_cast<std::size_t>(width) * 4);
            return;
        case 24:
            for (int x = 0; x < width; ++x, source += 3, target += 4)
                PutColour(target, source[0], source[1], source[2]);
            return;
        case 16:
            for (int x = 0; x < width; ++x, source += 2, target += 4) {
                // Low byte first; bit 15 is ignored.
                const unsigned value = source[0] | (source[1] << 8);
                PutColour(target, Expand5(value & 31), Expand5((value >> 5) & 31),
                          Expand5((value >> 10) & 31));
            }
            return;
        default: {
            // 1, 4 and 8 bits: indexes packed from the most significant bits of each byte.
            const int perByte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (int x = 0; x < width; ++x, target += 4) {
                // At 4 bits, x = 0 shifts by 4 and x = 1 by 0, so the high nibble comes first.
                const int shift = 8 - bits * (x % perByte + 1);
                PutIndexed(target, (source[x / perByte] >> shift) & mask, table);
            }
            return;
        }
    }
}
