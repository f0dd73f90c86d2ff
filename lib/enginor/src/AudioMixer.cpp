/*
 * Each Mix call clears the float sum, lets AddVoice cut every voice to the span, read its source
 * frames and add them through AddWithGain, and converts the finished sum once. The work buffers
 * are sized in the constructor and reused, so the next call overwrites the sample. Readers persist
 * between calls, keyed by clip: a call first clears their played marks, then counts as idle those
 * that no voice used.
 */
#include "AudioMixer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "SoundFormat.h"
#include "sonivar/PcmConversion.h"

namespace {

constexpr std::int64_t kIdleFramesBeforeClosing = 2 * std::int64_t{kSoundRate};
constexpr double kMillisecondsPerFrame = 1000.0 / kSoundRate;

// A voice's gain over the frames of a span, frame i counted from the span's start: volume x
// min(1, fade-in line, fade-out line), each line base + i x step (1 without a limit for a fade
// of 0).
struct SpanGain {
    float volume;
    float inBase = 1.0f;
    float inStep = 0.0f;
    float outBase = 1.0f;
    float outStep = 0.0f;

    // Whether both fades stay at 1 or more over `frames` frames, so that the gain is the volume.
    bool IsConstantOver(int frames) const {
        // The fade-in line never falls, so its first frame decides; the fade-out line never rises,
        // so its last frame does. A fade of 0 leaves base 1 and step 0 and passes its test.
        const float last = static_cast<float>(frames - 1);
        return inBase >= 1.0f && outBase + last * outStep >= 1.0f;
    }

    float At(float frame) const {
        const float fade =
            std::min(std::min(inBase + frame * inStep, outBase + frame * outStep), 1.0f);
        return volume * fade;
    }
};

SpanGain GainOver(const SoundVoice& voice, std::int64_t first) {
    SpanGain gain{static_cast<float>(voice.audio.volume) / 100.0f};
    // Times are worked out in double and only the ratios become float, so precision does not
    // suffer late in a long stream. With a 1000 ms fade-in and a span that begins 250 ms into the
    // clip, inBase is 0.25.
    const double sinceStart =
        static_cast<double>(first) * kMillisecondsPerFrame - static_cast<double>(voice.position);
    const double untilEnd = static_cast<double>(voice.Length()) - sinceStart;
    if (voice.audio.fadeIn > 0) {
        gain.inBase = static_cast<float>(sinceStart / voice.audio.fadeIn);
        gain.inStep = static_cast<float>(kMillisecondsPerFrame / voice.audio.fadeIn);
    }
    if (voice.audio.fadeOut > 0) {
        gain.outBase = static_cast<float>(untilEnd / voice.audio.fadeOut);
        gain.outStep = static_cast<float>(-kMillisecondsPerFrame / voice.audio.fadeOut);
    }
    return gain;
}

// What `voice` adds to a stream frame to get the source frame it plays there (the source time is
// trim-in + (t - p)), rounded to a whole frame.
std::int64_t SourceOffset(const SoundVoice& voice) {
    // At 44.1 frames a millisecond, trim-in 500 and position 2000 give -1500 ms, an offset of
    // -66150: stream frame 88200 (2 s) plays source frame 22050 (0.5 s). The offset does not
    // depend on the span, so consecutive buffers read on without a gap or a repeat.
    const LONGLONG milliseconds = voice.trimIn - voice.position;
    return std::llround(static_cast<double>(milliseconds * 441) / 10.0);
}

}  // namespace

void AddWithGain(const float* source, int frames, std::int64_t first, const SoundVoice& voice,
                 float* sum) {
    const SpanGain gain = GainOver(voice, first);
    if (gain.IsConstantOver(frames)) {  // most of a clip: no fade under way
        const __m128 volume = _mm_set1_ps(gain.volume);
        // Counts single values, two to a frame, so an odd frame count leaves one frame, two
        // values, to the scalar loop.
        int value = 0;
        for (; value + 4 <= 2 * frames; value += 4)
            _mm_storeu_ps(sum + value,
                          _mm_add_ps(_mm_loadu_ps(sum + value),
                                     _mm_mul_ps(_mm_loadu_ps(source + value), volume)));
        for (; value < 2 * frames; ++value) sum[value] += source[value] * gain.volume;
        return;
    }
    // Two frames a step with SSE2, which every x86-64 processor has: lanes 0 and 1 hold frame
    // `at`, lanes 2 and 3 frame at + 1; the same operations as SpanGain::At, lane by lane.
    const __m128 volume = _mm_set1_ps(gain.volume);
    const __m128 inBase = _mm_set1_ps(gain.inBase);
    const __m128 inStep = _mm_set1_ps(gain.inStep);
    const __m128 outBase = _mm_set1_ps(gain.outBase);
    const __m128 outStep = _mm_set1_ps(gain.outStep);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 twoFrames = _mm_set1_ps(2.0f);
    __m128 at = _mm_setr_ps(0.0f, 0.0f, 1.0f, 1.0f);
    int frame = 0;
    for (; frame + 2 <= frames; frame += 2) {
        const __m128 fadeIn = _mm_add_ps(inBase, _mm_mul_ps(at, inStep));
        const __m128 fadeOut = _mm_add_ps(outBase, _mm_mul_ps(at, outStep));
        const __m128 fade = _mm_min_ps(_mm_min_ps(fadeIn, fadeOut), one);
        const __m128 scaled =
            _mm_mul_ps(_mm_loadu_ps(source + 2 * frame), _mm_mul_ps(volume, fade));
        _mm_storeu_ps(sum + 2 * frame, _mm_add_ps(_mm_loadu_ps(sum + 2 * frame), scaled));
        at = _mm_add_ps(at, twoFrames);
    }
    if (frame < frames) {
        const float last = gain.At(static_cast<float>(frame));
        sum[2 * frame] += source[2 * frame] * last;
        sum[2 * frame + 1] += source[2 * frame + 1] * last;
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
    FloatToPcm(m_sum.data(), values, reinterpret_cast<std::uint8_t*>(m_pcm.data()));
    m_sample.sound.length = static_cast<INT>(values * sizeof(std::int16_t));
    m_sample.time = m_sample.time2 = FrameStamp(first);
    // The difference of two stamps, not a converted frame count, so this buffer ends exactly on
    // the stamp of one that starts at first + frames.
    m_sample.duration = static_cast<INT>(FrameStamp(first + frames) - FrameStamp(first));
    return &m_sample;
}

void CAudioMixer::AddVoice(const SoundVoice& voice, std::int64_t first, int frames) {
    if (voice.Length() <= 0) return;
    // Both ends go through FirstFrameAt, so where one clip ends as the next begins they share a
    // boundary: no frame is doubled or dropped.
    const std::int64_t start = std::max(first, FirstFrameAt(voice.position));
    const std::int64_t end =
        std::min(first + frames, FirstFrameAt(voice.position + voice.Length()));
    // Leaves before ReaderFor, so a clip outside the span neither opens a reader nor counts as
    // played.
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
        // The entry's reference to the clip keeps its address from being reused by another clip
        // while the reader is open. The reader sits behind a unique_ptr, so it does not move when
        // the vector grows.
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
