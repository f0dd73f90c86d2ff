// What the engine's video streams share: the planar YV12 sample a rendered canvas becomes (one
// block of planes and 512 spare bytes, strides W and (W + 1) / 2, made once per size, BT.601
// studio range, converted in row bands on the render pool) and the description of a video
// stream.
#pragma once

#include <vector>

#include "CanvasBands.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"
#include "pixara/Pixara.h"

class PlanarOutput {
public:
    // The canvas as the sample of frame `frame` at `rate`: stamps frame x 10^7 / rate, duration
    // 10^7 / rate. Null when it cannot be made.
    MediaSample* Convert(PixImage* canvas, LONGLONG frame, double rate);
    // The last sample Convert made.
    MediaSample* Sample() { return &m_sample; }

private:
    std::vector<BYTE> m_planes;
    MediaSample m_sample{};
};

// A new description of a planar video stream: type 2, the size, the rate, the frame count,
// "YV12" at 12 bits, the length in seconds; xratio and yratio 0.
HRESULT DescribeVideoStream(INT width, INT height, double rate, LONGLONG frames, double seconds,
                            IStreamInfo** info);
