// PreviewSample: the one video sample a motion preview stream hands out, planar YUV 4:2:0 with an
// alpha plane. Its planes lie in one buffer in the order Y (width x height, filled with 16), V and
// U (((width + 1) / 2) x ((height + 1) / 2) each, filled with 128) and alpha (width x height,
// filled with 255), followed by 512 spare bytes; time stamps are unset until a frame is drawn.
#pragma once

#include <vector>

#include "base/media/StreamRecords.h"

class PreviewSample {
public:
    // Makes the sample for a picture of width x height; false for a size below 1.
    bool Make(INT width, INT height);

    MediaSample* Sample() { return &m_sample; }
    bool IsMade() const { return !m_buffer.empty(); }

private:
    MediaSample m_sample{};
    std::vector<BYTE> m_buffer;
};
