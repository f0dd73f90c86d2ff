// The geometry of nine-slice skin images, free of any drawing: margins shrunk when a target is
// narrower than they are, the three-zone map of region rescaling, and the cells a slice code
// draws. Arithmetic is in double in the documented order, rounding halves to even.
#pragma once

#include <array>
#include <vector>

// Margins of a skin image in the skin's order: left, right, top, bottom.
struct TSkinMargins {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;
};

// One axis of a nine-slice: the margins and middles of the source and of the target.
struct TSkinAxis {
    int sourceFirst = 0;
    int sourceMiddle = 0;
    int sourceLast = 0;
    int targetFirst = 0;
    int targetMiddle = 0;
    int targetLast = 0;
};

// The axis before any shrinking: the source middle at least 0, the target middle as it falls.
TSkinAxis SkinAxis(int sourceExtent, int sourceFirst, int sourceLast, int targetExtent,
                   int targetFirst, int targetLast);
// When the target middle is negative (and the target margins are not both 0): both margin pairs
// shrink by the deficit's share, rounded halves to even, the source middle grows by the deficit,
// the target middle becomes 0, and when targetExtent - source margins is still positive the
// first source and target margins each grow by 1.
void ShrinkSkinAxis(TSkinAxis& axis, int targetExtent);
// The three-zone map of a source coordinate onto the target (a ratio whose denominator is 0 is 1).
int MapSkinCoordinate(const TSkinAxis& axis, int value);

enum class TSkinCellKind {
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
    Centre,
    Top,
    Left,
    Right,
    Bottom
};

// A cell: destination and source as x, y, width, height (destination relative to the drawn
// rectangle, source relative to the source rectangle).
struct TSkinCell {
    TSkinCellKind kind;
    std::array<int, 4> dest;
    std::array<int, 4> source;
};

// The nine-slice of a destination of width x height from a source of sourceWidth x
// sourceHeight: margins shrunk as DrawSkinBitmap shrinks them for the slice code.
struct TSkinSlice {
    TSkinMargins source;
    TSkinMargins dest;
    int sourceMiddleWidth = 0;
    int sourceMiddleHeight = 0;
};
TSkinSlice SkinSlice(int width, int height, int sourceWidth, int sourceHeight,
                     const TSkinMargins& sourceMargins, const TSkinMargins& destMargins,
                     int sliceCode);

// The cells slice code `sliceCode` draws, in the order of transparency mode `mode` (0, 1 or 2).
std::vector<TSkinCell> SkinCells(int width, int height, const TSkinSlice& slice, int sliceCode,
                                 int mode);
