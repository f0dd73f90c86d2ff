// The contact sheet of the caption-fx tool: one caption effect drawn on a row of frames, one
// frame per ratio, laid out left to right and top to bottom (four to a row) on a dark sheet with
// a gap around each frame. Every frame starts as a grey checkerboard, so transparent parts of
// the title show.
#pragma once

#include <vector>

#include "captionfx/CaptionEffect.h"
#include "captionfx/PictureView.h"

struct SheetLayout {
    INT frameWidth = 0;
    INT frameHeight = 0;
    INT columns = 4;  // frames per row at most
    INT gap = 8;      // pixels around each frame
};

// The title's rows are top-down (as the caption library hands titles to effects). `base` gives
// the position, angle and shares; its Ratio is replaced by each ratio in turn. Null when a
// picture cannot be made.
OwnedPicture RenderContactSheet(const CaptionEffectInfo& effect, PixImage* title,
                                const SheetLayout& layout, const EffectParam& base,
                                const std::vector<double>& ratios);

// The top-left pixel of frame `index` on the sheet, counted from the sheet's top-left corner.
struct SheetCell {
    INT x = 0;
    INT y = 0;
};
SheetCell CellOf(const SheetLayout& layout, INT index);
