// The working copy of a title picture that every caption effect draws instead of the title
// itself: a plain copy when the angle is a whole multiple of 360 degrees, else the title turned
// by the angle (anticlockwise on screen for a positive angle) into the bounding box of the turned
// picture. The caller owns the copy.
#pragma once

#include "captionfx/PictureView.h"

// Null when the title has no pixels or the copy cannot be made.
OwnedPicture MakeWorkingCopy(PixImage* title, INT angle);
