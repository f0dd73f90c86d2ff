// The part of a title item's canvas that is drawn and handed to its animation. A title's canvas
// is as large as its text (one line of thousands of characters is millions of pixels wide), but a
// frame shows little of it. A canvas of at most two frames' pixels, its width and height together
// at most three times the frame's, is drawn whole, so every caption of ordinary size is drawn
// exactly as it stands. A larger one is cut to a window around its centre (the animations place a
// title by its centre): the window reaches as far to each side as the frame extends from the
// point where the title's centre stands, a margin more, so that the title standing there fills
// the frame with the same pixels as its whole canvas. Where that would take more than two
// frames' pixels (a title standing near a corner of the frame), the window is made smaller
// around the centre. Pure arithmetic, used by the title item.
#pragma once

#include "win/comlite.h"

// A rectangle of the canvas in its pixels, from its top-left corner.
struct TitleWindow {
    INT left = 0;
    INT top = 0;
    INT width = 0;
    INT height = 0;
    bool operator==(const TitleWindow&) const = default;
};

// The window of a canvas of canvasWidth x canvasHeight for a frame of frameWidth x frameHeight in
// which the title's centre stands at (standX, standY), in pixels from the frame's left and top
// edges (held within the frame). Its centre column and row (width / 2, height / 2) are those of
// the canvas.
TitleWindow FitTitleWindow(INT canvasWidth, INT canvasHeight, INT frameWidth, INT frameHeight,
                           INT standX, INT standY);
