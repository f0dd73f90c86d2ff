/*
 * Runs a source stream through SoundTouch and passes the stretched 16-bit blocks to a callback.
 * Stretch alternates between feeding up to three samples and draining what is ready, and flushes
 * once when the source gives no more. Feed and Drain share the float buffer, each finishing with
 * it before the other fills it.
 */
#include "DirectSoundTouch.h"

#include <algorithm>

#include "sonivar/PcmConversion.h"

namespace {

constexpr int kSamplesPerFeed = 3;
// 98304 values, as many as the filter's output buffer holds.
constexpr std::size_t kBlockValues = 0x30000 / sizeof(std::int16_t);

}  // namespace

CDirectSoundTouch::CDirectSoundTouch(const StretchSettings& settings)
    : m_settings(settings), m_floats(kBlockValues), m_block(kBlockValues) {
    m_processor.setChannels(static_cast<uint>(settings.channels));
    m_processor.setSampleRate(static_cast<uint>(settings.sampleRate));
    m_processor.setTempo(settings.tempo);
    m_processor.setPitchSemiTones(settings.pitchSemiTones);
    m_processor.setRate(settings.rate);
    m_processor.setSetting(SETTING_USE_QUICKSEEK, 1);
    m_processor.setSetting(SETTING_USE_AA_FILTER, 1);
    m_processor.setSetting(SETTING_SEQUENCE_MS, 40);
    m_processor.setSetting(SETTING_SEEKWINDOW_MS, 15);
    m_processor.setSetting(SETTING_OVERLAP_MS, 8);
}

void CDirectSoundTouch::Stretch(IMediaStream* source, std::size_t maxFrames,
                                const BlockSink& sink) {
    // Removes what an earlier run left behind when it stopped at its frame limit.
    m_processor.clear();
    std::size_t handedOut = 0;
    for (bool dry = false; !dry;) {
        for (int fed = 0; fed < kSamplesPerFeed; ++fed) {
            const MediaSample* sample = source->GetSample();
            dry = sample == nullptr;
            // Samples fed earlier in this round are still flushed and drained below.
            if (dry) break;
            Feed(*sample);
            source->Next();
        }
        if (dry) m_processor.flush();
        // Drain returns at most what it was allowed, so the subtraction cannot wrap. Once the
        // limit is reached it hands out nothing, but the source is still read to its end.
        handedOut += Drain(maxFrames - handedOut, sink);
    }
}

void CDirectSoundTouch::Feed(const MediaSample& sample) {
    const std::size_t values = static_cast<std::size_t>(sample.sound.length) / 2;
    if (m_floats.size() < values) m_floats.resize(values);
    PcmToFloat(sample.sound.data, values, m_floats.data());
    m_processor.putSamples(m_floats.data(), static_cast<uint>(values / m_settings.channels));
}

std::size_t CDirectSoundTouch::Drain(std::size_t maxFrames, const BlockSink& sink) {
    const std::size_t channels = static_cast<std::size_t>(m_settings.channels);
    std::size_t frames = 0;
    while (frames < maxFrames) {
        const auto room = static_cast<uint>(std::min(kBlockValues / channels, maxFrames - frames));
        const uint got = m_processor.receiveSamples(m_floats.data(), room);
        if (got == 0) break;
        const std::size_t values = got * channels;
        FloatToPcm(m_floats.data(), values, reinterpret_cast<std::uint8_t*>(m_block.data()));
        sink(m_block.data(), values);
        frames += got;
    }
    return frames;
}
