// Drawing a title picture (rows top-down) onto a frame (rows bottom-up) with its top-left corner
// at frame position (x, y): column x from the left edge, row y from the bottom line, so title row
// k, column c lands on frame row y - k, column x + c. Only the part inside the frame is visited.
// Used by every caption effect; the soft-edge wipe visits the same pixels with its own coverage.
#pragma once

#include <cstdint>

#include "captionfx/PictureView.h"
#include "win/vectorwidth.h"

// The frame pixels a title covers: columns [firstColumn, endColumn) and rows topRow down to
// bottomRow, with the title column and row of the first visited pixel.
struct CoveredArea {
    INT firstColumn = 0;
    INT endColumn = 0;
    INT topRow = 0;
    INT bottomRow = 0;
    INT firstTitleColumn = 0;
    INT firstTitleRow = 0;
};

// False when the title lies wholly outside the frame (x > W, y - h > H, x + w < 0 or y < 0) or
// covers no pixel of it.
bool FindCoveredArea(const PictureView& frame, const PictureView& title, INT x, INT y,
                     CoveredArea& area);

// Calls visit(frameRow, titleRow, titleColumn, count) for each covered frame row, top to bottom:
// frameRow at the first covered column, titleRow at the matching pixel of title column
// titleColumn, count pixels wide.
template <class Visit>
void ForEachCoveredRow(const PictureView& frame, const PictureView& title, INT x, INT y,
                       Visit&& visit) {
    CoveredArea area;
    if (!FindCoveredArea(frame, title, x, y, area)) return;
    const INT count = area.endColumn - area.firstColumn;
    INT titleRow = area.firstTitleRow;
    for (INT row = area.topRow; row >= area.bottomRow; --row, ++titleRow)
        visit(frame.Row(row) + 4 * area.firstColumn,
              title.Row(titleRow) + 4 * area.firstTitleColumn, area.firstTitleColumn, count);
}

// The title blend with global opacity 0-255: a title pixel of alpha 0 leaves the frame pixel as
// it is; otherwise, with coverage q = (title alpha / 255) x (opacity / 255), each colour byte
// becomes trunc(s q + d (1 - q)) and the alpha byte trunc(d alpha (1 - q) + s alpha q), computed
// exactly.
void BlendTitle(const PictureView& frame, const PictureView& title, INT x, INT y, INT opacity);

// The same blend for one row of `count` pixels with opacity 0-255, several pixels at a time:
// eight with AVX2 (k256) or four with SSE2 (otherwise); `width` chooses (tests force each).
// BlendTitlePixel is the rule for one pixel, which every width gives exactly.
void BlendTitleRow(BYTE* frameRow, const BYTE* titleRow, INT count, std::uint32_t opacity,
                   win::VectorWidth width = win::WidestVectorWidth());
void BlendTitlePixel(BYTE* framePixel, const BYTE* titlePixel, std::uint32_t opacity);
