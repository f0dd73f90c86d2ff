#include "AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "SoundFormat.h"

namespace {

constexpr std::int64_t kIdleFramesBeforeClosing = 2 * std::int64_t{kSoundRate};
constexpr double kMillisecondsPerFrame = 1000.0 / kSoundRate;
constexpr float kFullScale = 32768.0f;

// The gain of one fade as a line over the frames of a span: base + i x step; 1 (no limit) for a
// fade of 0.
struct GainLine {
    float base = 1.0f;
    float step = 0.0f;
};

GainLine FadeLine(double millisecondsToEdge, double stepTowardEdge, INT fade) {
    if (fade <= 0) return {};
    return {static_cast<float>(millisecondsToEdge / fade),
            static_cast<float>(stepTowardEdge / fade)};
}

// The stream frame at which `voice` plays its source frame 0 offset: source frame = stream frame +
// offset, the source time being trim-in + (t - p).
std::int64_t SourceOffset(const SoundVoice& voice) {
    const LONGLONG milliseconds = voice.trimIn - voice.position;
    return std::llround(static_cast<double>(milliseconds * 441) / 10.0);
}

}  // namespace

void AddWithGain(const float* source, int frames, std::int64_t first, const SoundVoice& voice,
                 float* sum) {
    const double sinceStart =
        static_cast<double>(first) * kMillisecondsPerFrame - static_cast<double>(voice.position);
    const double untilEnd = static_cast<double>(voice.Length()) - sinceStart;
    const GainLine in = FadeLine(sinceStart, kMillisecondsPerFrame, voice.audio.fadeIn);
    const GainLine out = FadeLine(untilEnd, -kMillisecondsPerFrame, voice.audio.fadeOut);
    const float volume = static_cast<float>(voice.audio.volume) / 100.0f;
    for (int i = 0; i < frames; ++i) {
        const float at = static_cast<float>(i);
        const float fade = std::min({1.0f, in.base + at * in.step, out.base + at * out.step});
        const float gain = volume * fade;
        sum[2 * i] += source[2 * i] * gain;
        sum[2 * i + 1] += source[2 * i + 1] * gain;
    }
}

void SaturateToPcm16(const float* sum, std::size_t values, std::int16_t* out) {
    for (std::size_t i = 0; i < values; ++i) {
        const float scaled = std::clamp(sum[i] * kFullScale, -kFullScale, kFullScale - 1.0f);
        out[i] = static_cast<std::int16_t>(std::nearbyint(scaled));
    }
}

CAudioMixer::CAudioMixer()
    : m_sum(std::size_t(kSoundBufferFrames) * kSoundChannels),
      m_voice(m_sum.size()),
      m_pcm(m_sum.size()) {
    m_sample.kind = SAMPLE_KIND_AUDIO;
    m_sample.sound.sampleRate = kSoundRate;
    m_sample.sound.channels = kSoundChannels;
    m_sample.sound.bits = kSoundBits;
    m_sample.sound.data = reinterpret_cast<BYTE*>(m_pcm.data());
    m_sample.sound.capacity = static_cast<INT>(m_pcm.size() * sizeof(std::int16_t));
}

MediaSample* CAudioMixer::Mix(const std::vector<SoundVoice>& voices, std::int64_t first,
                              int frames) {
    frames = std::clamp(frames, 0, kSoundBufferFrames);
    const std::size_t values = std::size_t(frames) * kSoundChannels;
    std::fill(m_sum.begin(), m_sum.begin() + std::ptrdiff_t(values), 0.0f);
    for (OpenReader& open : m_readers) open.played = false;
    for (const SoundVoice& voice : voices) AddVoice(voice, first, frames);
    CloseIdleReaders(frames);
    SaturateToPcm16(m_sum.data(), values, m_pcm.data());
    m_sample.sound.length = static_cast<INT>(values * sizeof(std::int16_t));
    m_sample.time = m_sample.time2 = FrameStamp(first);
    m_sample.duration = static_cast<INT>(FrameStamp(first + frames) - FrameStamp(first));
    return &m_sample;
}

void CAudioMixer::AddVoice(const SoundVoice& voice, std::int64_t first, int frames) {
    if (voice.Length() <= 0) return;
    const std::int64_t start = std::max(first, FirstFrameAt(voice.position));
    const std::int64_t end =
        std::min(first + frames, FirstFrameAt(voice.position + voice.Length()));
    if (start >= end) return;
    const int count = static_cast<int>(end - start);
    ReaderFor(voice).Read(start + SourceOffset(voice), count, m_voice.data());
    AddWithGain(m_voice.data(), count, start, voice,
                m_sum.data() + std::size_t(start - first) * kSoundChannels);
}

CSoundClipReader& CAudioMixer::ReaderFor(const SoundVoice& voice) {
    auto found = std::find_if(m_readers.begin(), m_readers.end(), [&](const OpenReader& open) {
        return open.clip.Get() == voice.clip.Get();
    });
    if (found == m_readers.end()) {
        m_readers.push_back({voice.clip, std::make_unique<CSoundClipReader>(voice.media)});
        found = std::prev(m_readers.end());
    }
    found->played = true;
    found->idleFrames = 0;
    return *found->reader;
}

void CAudioMixer::CloseIdleReaders(int frames) {
    for (OpenReader& open : m_readers)
        if (!open.played) open.idleFrames += frames;
    std::erase_if(m_readers, [](const OpenReader& open) {
        return open.idleFrames >= kIdleFramesBeforeClosing;
    });
}
