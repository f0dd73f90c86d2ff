// The whole-frame pixel loops of a rendered frame (clearing the canvas, copying it for a
// transition, converting it to planar YUV 4:2:0), split into row bands that run at once on a
// render pool. They give the same bytes as the single calls of the image library, which they use
// on a pool of one thread and on pictures that are not 32 bits.
#pragma once

#include "RenderPool.h"
#include "base/media/StreamRecords.h"
#include "pixara/Pixara.h"

// Fills every pixel of the picture with 0xAARRGGBB.
bool FillCanvas(RenderPool& pool, PixImage* canvas, DWORD argb);

// `copy` becomes a copy of `canvas` (made when null, its buffers kept when the size stays).
bool CopyCanvas(RenderPool& pool, OwnedPicture& copy, PixImage* canvas);

// Converts the picture into planes of its size, BT.601 studio range as PixToYuv420, in bands of
// an even number of rows.
bool ConvertToPlanar(RenderPool& pool, PixImage* canvas, const PlanarFrame& planes);
