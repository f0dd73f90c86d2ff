// Where the player puts a frame: the size a video is displayed at (its coded size stretched to
// its stated picture aspect) and the part of a view the picture fills, letterboxed on black.
// Pure arithmetic, shared by the views, the frame saving and their tests.
#pragma once

#include "ResizePlan.h"
#include "win/comlite.h"

struct PictureSize {
    INT width = 0;
    INT height = 0;
    bool operator==(const PictureSize&) const = default;
};

// The displayed size of a coded width x height picture with picture aspect xratio:yratio (either
// 0: square pixels). A wide aspect widens the picture to xratio x height / yratio, unless that is
// less than 1 % wider than the coded width; a tall or square one heightens it to
// yratio x width / xratio. Rounded to whole pixels.
PictureSize DisplaySize(INT width, INT height, INT xratio, INT yratio);

// The part of a viewWidth x viewHeight view that shows a picture of the displayed size, centred
// with equal bars left and right (a view wider than the picture) or above and below.
FrameRect LetterboxRect(INT viewWidth, INT viewHeight, PictureSize picture);
