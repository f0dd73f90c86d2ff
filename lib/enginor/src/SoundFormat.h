// The one sound format of the engine's streams: 44100 Hz, 2 channels, 16-bit interleaved PCM,
// handed out in buffers of 1764 frames (40 ms), and the conversions between timeline milliseconds
// and frames of that rate.
#pragma once

#include <cstdint>

#include "win/comlite.h"

inline constexpr INT kSoundRate = 44100;
inline constexpr INT kSoundChannels = 2;
inline constexpr INT kSoundBits = 16;
inline constexpr INT kSoundFrameBytes = kSoundChannels * kSoundBits / 8;
inline constexpr INT kSoundBufferFrames = 1764;

// The first frame at or after `milliseconds` (>= 0): ceil(milliseconds x 44.1).
inline std::int64_t FirstFrameAt(LONGLONG milliseconds) {
    return (milliseconds * 441 + 9) / 10;
}

// The stamp of a frame in 100-ns units.
inline LONGLONG FrameStamp(std::int64_t frame) {
    return frame * 10000000 / kSoundRate;
}
