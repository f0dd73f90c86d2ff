/*
 * Copies a plane row by row, writing each source row as a row or a column of the target according
 * to the turn. Only the low two bits of the turn count matter, so 5 acts as 1 and -1 as 3. The
 * planes must not overlap.
 */
#include "PlaneRotation.h"

#include <cstring>

void RotatePlane(const uint8_t* source, int sourceStride, int width, int height, uint8_t* target,
                 int targetStride, int quarterTurns) {
    switch (quarterTurns & 3) {
        case 0:
            for (int y = 0; y < height; ++y)
                std::memcpy(target + y * targetStride, source + y * sourceStride, width);
            return;
        case 1:  // source row y becomes target column height - 1 - y
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = source + y * sourceStride;
                // In a plane 3 wide and 2 high, the top right pixel (x 2, y 0) lands in column 1,
                // row 2: the bottom right.
                uint8_t* column = target + (height - 1 - y);
                for (int x = 0; x < width; ++x) column[x * targetStride] = row[x];
            }
            return;
        case 2:
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = source + y * sourceStride;
                uint8_t* mirrored = target + (height - 1 - y) * targetStride + (width - 1);
                for (int x = 0; x < width; ++x) mirrored[-x] = row[x];
            }
            return;
        default:  // three turns: source row y becomes target column y, read upwards
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = source + y * sourceStride;
                // Here the same pixel lands in column 0, row 0: the top left.
                uint8_t* column = target + (width - 1) * targetStride + y;
                for (int x = 0; x < width; ++x) column[-x * targetStride] = row[x];
            }
            return;
    }
}
