// Reading a decoded picture the way the reduction tests compare it: a channel of a pixel counted
// from the top, and the rounded average a reduction by k x k blocks should give.
#pragma once

#include <algorithm>

#include "Codecs.h"

// Channel c (B, G, R, A) of the pixel at column x of row y counted from the top.
inline int Channel(const CPicture& picture, int x, int y, int c) {
    return picture.m_pixels[(picture.m_header->biHeight - 1 - y) * picture.m_stride + 4 * x + c];
}

// The rounded average of channel c over the block of `factor` x `factor` pixels at (bx, by).
inline int BlockAverage(const CPicture& whole, int factor, int bx, int by, int c) {
    const int width = whole.m_header->biWidth, height = whole.m_header->biHeight;
    int sum = 0, count = 0;
    for (int y = by * factor; y < std::min(height, (by + 1) * factor); ++y)
        for (int x = bx * factor; x < std::min(width, (bx + 1) * factor); ++x, ++count)
            sum += Channel(whole, x, y, c);
    return (sum + count / 2) / count;
}
