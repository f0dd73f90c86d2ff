// CDirectSoundTouch: SoundTouch called directly, as a program that stretches 16-bit PCM would
// call it, with the settings the filter gives its processor. The filter's tests check its output
// against this sample for sample, and its benchmark measures it as the anchor.
//
// It feeds the source's samples to the processor three at a time (as the filter does for each
// sample it hands out), drains what the processor gives after each three into one reused block
// of 16-bit values, and flushes the processor when the source runs dry. It keeps its processor
// and buffers from one Stretch to the next. It converts between 16-bit values and floats with the
// filter's own conversion (tested on its own), so that both do the same conversion work and a
// comparison shows what the filter adds around SoundTouch.
#pragma once

#include <soundtouch/SoundTouch.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/media/StreamInterfaces.h"

struct StretchSettings {
    INT channels = 2;
    INT sampleRate = 44100;
    float tempo = 1.0f;
    float rate = 1.0f;
    double pitchSemiTones = 0.0;
};

class CDirectSoundTouch {
public:
    // Receives each drained block: `count` interleaved 16-bit values.
    using BlockSink = std::function<void(const std::int16_t* values, std::size_t count)>;

    explicit CDirectSoundTouch(const StretchSettings& settings);

    // Stretches `source` from where it stands to its end, handing out at most `maxFrames` frames.
    void Stretch(IMediaStream* source, std::size_t maxFrames, const BlockSink& sink);

private:
    void Feed(const MediaSample& sample);
    // Hands what the processor holds to `sink`, at most `maxFrames`; the frames handed out.
    std::size_t Drain(std::size_t maxFrames, const BlockSink& sink);

    StretchSettings m_settings;
    soundtouch::SoundTouch m_processor;
    std::vector<float> m_floats;
    std::vector<std::int16_t> m_block;
};
