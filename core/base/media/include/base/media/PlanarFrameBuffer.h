// The planar YUV 4:2:0 frame that the libraries' video streams hand out: one block holding the Y
// plane, then the plane referenced as V, then the one referenced as U, then SAMPLE_SPARE_BYTES,
// with strides of width and (width + 1) / 2. A stream keeps the block and the sample; this lays a
// fresh black frame out in them.
#pragma once

#include <vector>

#include "base/media/StreamRecords.h"

// Sizes `buffer` for a width x height frame, fills it black (Y 16, U and V 128) and points the
// sample at it as a planar video frame without alpha. The sample's times are left alone. Throws
// std::bad_alloc when the block cannot be had.
void LayOutBlackPlanarFrame(INT width, INT height, std::vector<BYTE>& buffer, MediaSample& sample);
