// The rectangle of window bounds and client areas, shared by the main program's drawing layer and
// the window seam the media libraries create their frame windows through. Right and bottom are
// excluded: a rectangle {0, 0, 400, 300} is 400 x 300 pixels.
#pragma once

#include "win/comlite.h"

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
static_assert(sizeof(RECT) == 16);
