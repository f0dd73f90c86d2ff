/*
 * Pulls one sample at a time from the input and runs it through a libswresample converter, which
 * is built only when a sample's real format calls for it. GetSample keeps its result in m_output
 * until Next or Seek clears m_converted, so a second call at the same position does not feed the
 * converter twice. The counts of frames taken in and handed out give both the output's time stamps
 * and the length of the closing remainder sample. The set rate and channel count are read for each
 * sample, so a change takes effect at the next conversion.
 */
#include "AudioProcess.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

#include "base/com/Trace.h"

namespace {

constexpr double kTicksPerSecond = 10000000.0;  // 100-ns units

// Converted divides by the channel count, so zero is refused here; a null data pointer passes only
// with a length of zero.
bool IsUsableSound(const MediaSample& sample) {
    return sample.kind == SAMPLE_KIND_AUDIO && sample.sound.bits == 16 &&
           sample.sound.sampleRate > 0 && sample.sound.channels >= 1 &&
           sample.sound.channels <= CAudioProcess::kMaxChannels && sample.sound.length >= 0 &&
           (sample.sound.data || sample.sound.length == 0);
}

}  // namespace

CAudioProcess::~CAudioProcess() {
    swr_free(&m_converter);
}

HRESULT CAudioProcess::SetSampleRate(INT samplesPerSecond) {
    // Zero lies below kMinRate, so once a rate is set this method cannot go back to following the
    // input.
    if (samplesPerSecond < kMinRate || samplesPerSecond > kMaxRate) return E_INVALIDARG;
    m_sampleRate = samplesPerSecond;
    return S_OK;
}

HRESULT CAudioProcess::SetChannels(INT channels) {
    if (channels < 1 || channels > kMaxChannels) return E_INVALIDARG;
    m_channels = channels;
    return S_OK;
}

CAudioProcess::Format CAudioProcess::OutputFormatFor(Format input) const {
    // Each atomic is read once into a local, so the test for zero and the value used agree even if
    // a setter runs in between.
    const INT rate = m_sampleRate;
    const INT channels = m_channels;
    return {rate ? rate : input.sampleRate, channels ? channels : input.channels};
}

void CAudioProcess::Describe(StreamDesc& desc) {
    AudioInfo& audio = desc.AudioInfo;
    const Format output = OutputFormatFor({audio.SampleRate, audio.Channels});
    audio.SampleRate = output.sampleRate;
    audio.Channels = output.channels;
    audio.Bitspersample = 16;
    // Two bytes per value: 48000 Hz x 2 gives 192000 bytes per second.
    audio.Bytespersecond = output.sampleRate * output.channels * 2;
}

void CAudioProcess::Restart(double seconds) {
    swr_free(&m_converter);
    m_from = m_to = Format{};
    m_startSeconds = seconds;
    m_inputFrames = 0;
    m_outputFrames = 0;
    m_converted = false;
    m_inRemainder = false;
}

double CAudioProcess::Seek(double seconds, INT flag) {
    if (!Input()) return -1.0;
    const double reached = Input()->Seek(seconds, flag);
    // Time counts from the position the input reached, not the one asked for; a failed seek leaves
    // the converter and counters as they were.
    if (reached >= 0.0) Restart(reached);
    return reached;
}

INT CAudioProcess::Next() {
    if (!Input()) return 0;
    m_converted = false;
    // The remainder is the last position, so stepping off it ends the output without asking the
    // input again.
    if (m_inRemainder) {
        m_inRemainder = false;
        return 0;
    }
    const INT more = Input()->Next();
    // An input that has ended still gives one more position while frames are owed; GetSample then
    // builds it in Remainder.
    return more ? more : (m_converter && OwedFrames() > 0 ? 1 : 0);
}

MediaSample* CAudioProcess::GetSample() {
    if (!Input()) return nullptr;
    if (m_converted) return &m_output;
    MediaSample* input = Input()->GetSample();
    if (!input)
        return m_converter ? win::GuardedCall(static_cast<MediaSample*>(nullptr),
                                              [&] { return Remainder(); })
                           : nullptr;
    if (!IsUsableSound(*input)) {
        TRACE_LINE(u"Cannot convert a sample of kind %d", input->kind);
        return nullptr;
    }
    const Format from{input->sound.sampleRate, input->sound.channels};
    const Format to = OutputFormatFor(from);
    // Once a converter exists, even a sample already in the wanted format goes through it, so its
    // time stamp is still counted by Emit.
    if (from == to && !m_converter) return input;
    return win::GuardedCall(static_cast<MediaSample*>(nullptr), [&]() -> MediaSample* {
        if (!PrepareConverter(from, to)) return nullptr;
        return Converted(*input, to);
    });
}

bool CAudioProcess::PrepareConverter(Format input, Format output) {
    if (m_converter && input == m_from && output == m_to) return true;
    swr_free(&m_converter);
    AVChannelLayout inputLayout{};
    AVChannelLayout outputLayout{};
    // A sample carries only a channel count, so both sides take FFmpeg's default layout for that
    // count.
    av_channel_layout_default(&inputLayout, input.channels);
    av_channel_layout_default(&outputLayout, output.channels);
    const bool made =
        swr_alloc_set_opts2(&m_converter, &outputLayout, AV_SAMPLE_FMT_S16, output.sampleRate,
                            &inputLayout, AV_SAMPLE_FMT_S16, input.sampleRate, 0, nullptr) >= 0 &&
        swr_init(m_converter) >= 0;
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_uninit(&outputLayout);
    if (!made) {
        swr_free(&m_converter);
        TRACE_LINE(u"Cannot convert %d Hz x %d to %d Hz x %d", input.sampleRate, input.channels,
                   output.sampleRate, output.channels);
        return false;
    }
    // The output's time goes on from where the old format left it; frames counted in the old
    // format no longer measure the new one.
    if (m_to.sampleRate > 0)
        m_startSeconds += static_cast<double>(m_outputFrames) / m_to.sampleRate;
    m_inputFrames = m_outputFrames = 0;
    m_from = input;
    m_to = output;
    return true;
}

MediaSample* CAudioProcess::Converted(const MediaSample& input, Format output) {
    // 4096 bytes of stereo make 1024 frames; bytes short of a whole frame are dropped by the
    // division.
    const INT frames = input.sound.length / (2 * m_from.channels);
    // The estimate covers frames the converter held back earlier; the floor of 1 also replaces a
    // negative error answer.
    const int capacity = std::max(swr_get_out_samples(m_converter, frames), 1);
    m_values.resize(static_cast<std::size_t>(capacity) * output.channels);
    auto* target = reinterpret_cast<uint8_t*>(m_values.data());
    const uint8_t* source = input.sound.data;
    const int produced = swr_convert(m_converter, &target, capacity, &source, frames);
    if (produced < 0) {
        TRACE_LINE(u"Converting %d frames failed: %d", frames, produced);
        return nullptr;
    }
    // Counted only after success, so a failed sample adds nothing to what the output owes.
    m_inputFrames += frames;
    return Emit(produced);
}

// What the converter still holds, cut or padded with silence to the frames the output owes.
MediaSample* CAudioProcess::Remainder() {
    const LONGLONG owed = OwedFrames();
    if (owed <= 0) return nullptr;
    // The buffer starts as silence, so frames the converter cannot supply stay silent, and its
    // size caps what the converter may write.
    m_values.assign(static_cast<std::size_t>(owed) * m_to.channels, 0);
    auto* target = reinterpret_cast<uint8_t*>(m_values.data());
    // A null source tells libswresample to flush what it has buffered.
    if (swr_convert(m_converter, &target, static_cast<int>(owed), nullptr, 0) < 0) return nullptr;
    m_inRemainder = true;
    return Emit(static_cast<INT>(owed));
}

LONGLONG CAudioProcess::OwedFrames() const {
    // Nothing has been converted yet, and the division below would be by zero.
    if (m_from.sampleRate <= 0) return 0;
    const LONGLONG expected =
        std::llround(static_cast<double>(m_inputFrames) * m_to.sampleRate / m_from.sampleRate);
    // After 44100 frames in at 44100 Hz, 48000 are expected at 48000 Hz; with 47984 handed out, 16
    // are owed.
    return expected - m_outputFrames;
}

MediaSample* CAudioProcess::Emit(INT frames) {
    const INT bytes = frames * m_to.channels * 2;
    m_output = MediaSample{};
    m_output.kind = SAMPLE_KIND_AUDIO;
    // The sample points into m_values, so its data holds only until the next conversion rewrites
    // that buffer.
    m_output.sound = {m_to.sampleRate,
                      m_to.channels,
                      16,
                      reinterpret_cast<BYTE*>(m_values.data()),
                      bytes,
                      static_cast<INT>(m_values.size() * 2)};
    // Time comes from the total count, so rounding does not add up over samples: start 2.0 and
    // 24000 frames at 48000 Hz give 2.5 seconds, or 25000000 ticks.
    const double seconds = m_startSeconds + static_cast<double>(m_outputFrames) / m_to.sampleRate;
    m_output.time = static_cast<LONGLONG>(std::llround(seconds * kTicksPerSecond));
    m_output.time2 = m_output.time;
    m_output.duration = static_cast<INT>(std::llround(frames * kTicksPerSecond / m_to.sampleRate));
    m_outputFrames += frames;
    m_converted = true;
    return &m_output;
}
