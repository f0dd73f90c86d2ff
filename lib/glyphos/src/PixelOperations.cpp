/*
 * Fills, masks, blurs and blends 32-bit pictures. The gradient fill writes colour and zeroes
 * alpha, while the coverage copy writes alpha and leaves colour, so the two build one picture when
 * the fill runs first. Both reach the bytes through the rows that OpenRows describes and return
 * before changing a pixel when it refuses. Blur and blend only check their arguments here and
 * leave the pixel work to the image library.
 */
#include "PixelOperations.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The three colour bytes of a 0x00BBGGRR value in pixel order (blue, green, red).
struct Channels {
    int value[3];
};

Channels Split(INT color) {
    const auto bits = static_cast<std::uint32_t>(color);
    return {{static_cast<int>((bits >> 16) & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
             static_cast<int>(bits & 0xFF)}};
}

void Paint(BYTE* pixel, const int (&colour)[3]) {
    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<BYTE>(colour[c]);
    // CopyCoverage skips pixels without coverage, so in a picture filled first they stay
    // transparent because of this zero.
    pixel[3] = 0;
}

// start + position x (difference / count), in single precision, truncated.
int Step(int start, int difference, INT position, INT count) {
    // Dividing first gives a fractional step: from 0 to 255 over 4 columns it is 63.75, and the
    // columns get 0, 63, 127 and 191.
    const float step = static_cast<float>(difference) / static_cast<float>(count);
    return static_cast<int>(static_cast<float>(start) + static_cast<float>(position) * step);
}

// start + t x difference, in single precision, truncated.
int Along(int start, int difference, float t) {
    return static_cast<int>(static_cast<float>(start) + t * static_cast<float>(difference));
}

}  // namespace

bool OpenRows(PixImage* image, PixelRows* rows) {
    if (!image || PixBitCount(image) != 32) return false;
    // The rows are written before the last test, so after a false answer they may hold values;
    // callers have to go by the answer.
    rows->bits = PixBits(image);
    rows->width = PixWidth(image);
    rows->height = PixHeight(image);
    rows->stride = PixStride(image);
    return rows->bits && rows->width > 0 && rows->height > 0;
}

INT FillGradient(PixImage* image, INT color1, INT color2, INT type) {
    PixelRows pixels;
    if (!OpenRows(image, &pixels) || type < 0 || type > 7) return 0;
    const INT width = pixels.width, height = pixels.height;
    // Types 4..7 are 0..3 with the two colours exchanged.
    const Channels from = Split(type >= 4 ? color2 : color1);
    const Channels to = Split(type >= 4 ? color1 : color2);
    // Equal colours give -1, which takes the single-colour branch whatever the type.
    const int direction = color1 == color2 ? -1 : type % 4;
    // Squared length of the picture's diagonal, summed in 64 bits because the squares can exceed
    // INT. The diagonal directions project each pixel onto it: in a 4 x 3 picture it is 25, and
    // column 3, row 2 going down-right lies (12 + 6) / 25 = 0.72 of the way.
    const float diagonal = static_cast<float>(static_cast<std::int64_t>(width) * width +
                                              static_cast<std::int64_t>(height) * height);
    // The colour at a pixel, one channel at a time.
    const auto colourAt = [&](INT column, INT row, int(&colour)[3]) {
        for (int c = 0; c < 3; ++c) {
            const int a = from.value[c], b = to.value[c];
            switch (direction) {
                case 0:  // up: the top row starts at the far colour
                    // With 200 as the far value, 0 as the near one and 4 rows, the rows get 200,
                    // 150, 100 and 50.
                    colour[c] = Step(b, a - b, row, height);
                    break;
                case 1:  // up-right
                    colour[c] = Along(
                        a, b - a,
                        static_cast<float>(static_cast<std::int64_t>(height - 1 - row) * height +
                                           static_cast<std::int64_t>(column) * width) /
                            diagonal);
                    break;
                case 2:  // right
                    colour[c] = Step(a, b - a, column, width);
                    break;
                case 3:  // down-right
                    colour[c] = Along(a, b - a,
                                      static_cast<float>(static_cast<std::int64_t>(column) * width +
                                                         static_cast<std::int64_t>(row) * height) /
                                          diagonal);
                    break;
                default:  // one colour
                    colour[c] = a;
                    break;
            }
        }
    };
    // Vertical and horizontal gradients and a single colour repeat one row or one column: those
    // are computed once and copied.
    const bool perColumn = direction == 2 || direction == -1;
    std::vector<BYTE> rowPattern(static_cast<std::size_t>(width) * 4);
    for (INT column = 0; column < width && perColumn; ++column) {
        int colour[3];
        colourAt(column, 0, colour);
        Paint(&rowPattern[4 * static_cast<std::size_t>(column)], colour);
    }
    for (INT row = 0; row < height; ++row) {
        BYTE* line = pixels.At(0, row);
        // The pattern is width x 4 bytes long, so any bytes the stride adds after the last pixel
        // of a row stay as they are.
        if (perColumn) {
            std::copy(rowPattern.begin(), rowPattern.end(), line);
        } else if (direction == 0) {
            int colour[3];
            colourAt(0, row, colour);
            for (INT column = 0; column < width; ++column) Paint(line + 4 * column, colour);
        } else {
            for (INT column = 0; column < width; ++column) {
                int colour[3];
                colourAt(column, row, colour);
                Paint(line + 4 * column, colour);
            }
        }
    }
    return 1;
}

INT CopyCoverage(PixImage* source, PixImage* target, INT alpha) {
    PixelRows from, to;
    if (!OpenRows(source, &from) || !OpenRows(target, &to)) return 0;
    // A narrower target would put the source's last columns past the end of its rows.
    if (to.width < from.width || to.height < from.height) return 0;
    // Centres the source's columns, rounding down: a source 15 wide in a target 20 wide starts at
    // column 2. Rows are not shifted.
    const INT offset = (to.width - from.width) / 2;
    for (INT row = 0; row < from.height; ++row) {
        for (INT column = 0; column < from.width; ++column) {
            const int coverage = from.At(column, row)[3];
            if (coverage == 0) continue;
            // Widened because alpha may be any INT. Coverage 128 with alpha 200 gives 25600 / 255
            // = 100; a negative alpha ends as 0 and a product above 255 as 255.
            const std::int64_t value = static_cast<std::int64_t>(coverage) * alpha / 255;
            to.At(column + offset, row)[3] =
                static_cast<BYTE>(std::clamp<std::int64_t>(value, 0, 255));
        }
    }
    return 1;
}

INT BoxBlur(PixImage* image, INT radius) {
    // The picture is both source and destination of the blur, so its old pixels are gone
    // afterwards.
    if (radius < 0) return 0;
    return PixBlur(image, image, radius);
}

INT BlendOver(PixImage* target, INT x, INT y, PixImage* source) {
    PixelRows to, from;
    if (!OpenRows(target, &to) || !OpenRows(source, &from)) return 0;
    if (x >= to.width || y >= to.height) return 0;
    if (static_cast<std::int64_t>(x) + from.width < 0 ||
        static_cast<std::int64_t>(y) + from.height < 0)
        return 0;
    return PixDrawOver(target, source, x, y);
}
