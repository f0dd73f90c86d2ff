// The program's thumbnail decoder over the image library, handed to the photo views.
#pragma once

#include "kqcontrols/KQThumbThread.h"

// Decodes one request: the file reduced while loading (JPEG's scaled decoding, turned upright
// by its EXIF orientation, or a PNG's averages of blocks of pixels), then scaled to fit the
// placed size keeping its aspect ratio, never enlarged. Quality 5 samples the nearest pixel; 2, 4,
// 6 and 7 first halve the picture with exact averages while it is at least twice the size; 0, 1 and
// 3 scale in one step.
TThumbResult DecodeThumb(const TThumbRequest& request);
