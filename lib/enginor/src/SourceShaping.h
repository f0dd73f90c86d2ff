// The source picture S of a picture or video clip: its picture or frame cropped (the crop is in
// the source's pixels, also when the picture at hand is a reduced decode), turned by the clip's
// angle (anticlockwise as shown), flipped, and scaled to the size the caller draws it at. Pure
// picture work over the image library: no locks, no engine objects.
#pragma once

#include "ClipSettings.h"
#include "pixara/Pixara.h"

struct PictureSize {
    INT width = 0;
    INT height = 0;
    bool operator==(const PictureSize&) const = default;
};

// The size S is drawn at in a W x H frame: (round(W x rx x s), round(H x ry x s)), each at least
// 1, s = the clip's "Scale" attribute / 100 (100 when absent).
PictureSize SubPictureSize(INT width, INT height, double ratioX, double ratioY, INT scale);

// The size of a clip's own stream: the processor's frame size, sides swapped for 90 and 270.
PictureSize ClipFrameSize(const ClipSettings& settings);

// `target` becomes `frame` (the source at `sourceSize`, or a reduced copy of it) cropped, turned,
// flipped and scaled to `size`. False when a picture cannot be made.
bool ShapeSourcePicture(PixImage* frame, PictureSize sourceSize, const VideoSettings& video,
                        PictureSize size, OwnedPicture& target);

// The most pixels DecodeBoxFor asks a cropped picture to be decoded at: a 4096 x 4096 box. The
// decoders reduce by whole factors and never below the box, so the decoded copy of a photo of any
// size has fewer than four times as many pixels (256 MB at the worst, 64 MB for 16384 x 16384).
inline constexpr double kMaxDecodeBoxPixels = 4096.0 * 4096.0;

// The size the uncropped source must at least be decoded at so that the crop shown at `size`
// loses no detail (the source's size when the crop or the turn leaves nothing to save), held to
// kMaxDecodeBoxPixels.
PictureSize DecodeBoxFor(PictureSize sourceSize, const VideoSettings& video, PictureSize size);

// Makes `picture` a width x height picture (its buffers kept when the size stays).
bool SizePicture(OwnedPicture& picture, INT width, INT height);
