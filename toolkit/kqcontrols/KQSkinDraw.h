// Skin state drawing: how one state of a skin part (KQSkinItems.h) is painted into a device
// context, and the two-state progress bar every progress bar, seek bar and list-view progress
// column paints with.
//
// The member functions of the model that draw (TSkinItemState::Draw, DrawAt, GetBitmap,
// CreateRegion, TSkinItemSlice::Draw and AssignTo) are defined in KQSkinDraw.cpp. The pixel work
// is the bitmap helpers' (BmpUtils.h: DrawSkinBitmapHandle, CopyBitmapPart, region data); the
// placement rules below (centring, tiling, progress fill) are pure functions, declared here so
// that tools computing expected pictures use the very same arithmetic.
#pragma once

#include "vcl/Graphics.h"

#include <cstdint>
#include <optional>
#include <vector>

class TGraphic;
class TSkinItemPart;

// The target of an image of width x height centred in `rect`: its natural size at left +
// round((rect width - width) / 2), top + round((rect height - height) / 2), halves to even, when
// the rectangle is at least as large in both directions; else the rectangle shrunk by 1 on every
// side (the image is stretched into it), or nothing with `noShrink`.
std::optional<TRect> SkinCentredTarget(const TRect& rect, int width, int height, bool noShrink);

// The tiles of a width x height image over `rect`: rows 0..H div h and columns 0..W div w, each at
// (left + column * w, top + row * h); the last row and column reach past the rectangle. None for
// an empty image or rectangle.
std::vector<TRect> SkinTileRects(const TRect& rect, int width, int height);

// The middle tiles of a partly tiled image: `middle` pixels each, n + 1 of them with
// n = (extent - first - last) div middle, from the rectangle's edge plus `first`, across the whole
// rectangle in the other direction; horizontal tiles lie side by side. None when middle <= 0.
std::vector<TRect> SkinMiddleTileRects(const TRect& rect, bool horizontal, int middle, int first,
                                       int last);

// Where a progress bar stands: the position clamped to the range (a maximum below the minimum
// counts as equal to it), as the distance from the minimum and the range's length.
struct TSkinProgress {
    std::int64_t Offset = 0;
    std::int64_t Range = 0;
    // (offset * 100) / range rounded half away from zero; 100 for an empty range.
    int Percent() const;
    // `extent` * offset / range truncated; the whole extent for an empty range.
    std::int64_t Scaled(std::int64_t extent) const;
    // `extent` * offset / range rounded halves to even; the whole extent for an empty range.
    std::int64_t ScaledRounded(std::int64_t extent) const;
};
TSkinProgress SkinProgress(int position, int minimum, int maximum);

// The two-state progress bar: the part's state 0 is the empty track, state 1 the filled one, each
// drawn over the whole rectangle clipped to its side of the fill's end, with "N%" centred on the
// rectangle in that state's font when `showText`. Without a part or without both states a plain
// bar is drawn: a frame in the window-frame colour, blue filled and white empty. Answers the
// width of the filled side (inside the frame for the plain bar), -1 when nothing was drawn.
int DrawSkinProgress(TCanvas* canvas, const TRect& rect, TSkinItemPart* part, int position,
                     int minimum, int maximum, bool showText);

// Whether both pictures are slices of the same item with the same Id and rectangle.
bool SkinSlicesEqual(const TGraphic* first, const TGraphic* second);
