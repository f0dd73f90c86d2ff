// FrameDrawer: turns a video stream's frame (planar 4:2:0 or a 32-bit bitmap) into the 32-bit
// pixels the player shows or saves, with libyuv in one pass per frame: a frame scaled to its
// place is scaled as 4:2:0 first and converted once at the target size. The engine thread owns
// one; it keeps the scaling buffer between frames.
#pragma once

#include <vector>

#include "FrameTripleBuffer.h"
#include "PlayerGeometry.h"
#include "base/media/StreamRecords.h"

class PixImage;

class FrameDrawer {
public:
    // Draws the frame into `slot` at width x height: the picture at its displayed size
    // letterboxed on black. Bars are painted only when the slot's layout changes. False for a
    // sample that is no readable video frame (the slot is left as it was).
    bool DrawLetterboxed(const MediaSample& sample, PictureSize display, INT width, INT height,
                         FrameSlot& slot);
    // The frame scaled to `size` as a new 32-bit picture (alpha 255 for planar frames); null for
    // an unreadable sample or a picture that cannot be made.
    PixImage* DrawPicture(const MediaSample& sample, PictureSize size);

private:
    // Scales the frame into width x height pixels at `target`, rows `stride` bytes apart (a
    // negative stride fills the rows upwards).
    bool Draw(const MediaSample& sample, std::uint8_t* target, INT stride, INT width, INT height);

    std::vector<BYTE> m_scaled;
};

// Whether the sample is a video frame the drawer can read.
bool IsDrawableFrame(const MediaSample& sample);
