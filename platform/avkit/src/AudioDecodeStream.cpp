/*
 * Decodes a file's audio into interleaved 16-bit PCM at the stream's own rate and channel count,
 * one decoded frame at a time. Open prepares the decoder and the fixed fields of a single
 * MediaSample; decoding starts with the first request. DecodeNext pulls frames, places each on a
 * running count of samples per channel and has Convert fill the buffer that GetSample hands out.
 * Seek re-enters the same path at a target position. Sample and buffer are reused, so a later Next
 * or Seek overwrites what GetSample returned.
 */
#include "AudioDecodeStream.h"

#include <algorithm>
#include <cstring>

#include "StreamDescription.h"
#include "base/com/Trace.h"
#include "win/codepage.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace {

constexpr int kBytesPerSample = 2;  // 16-bit PCM
constexpr int kMaxChannels = 64;

// A stream that states only a channel count, say 2, gets FFmpeg's default layout for it, stereo.
// The caller must release the result with av_channel_layout_uninit.
AVChannelLayout UsableLayout(const AVChannelLayout& layout) {
    AVChannelLayout usable{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&usable, layout.nb_channels);
    else
        av_channel_layout_copy(&usable, &layout);
    return usable;
}

}  // namespace

CAudioDecodeStream::~CAudioDecodeStream() {
    swr_free(&m_resampler);
    av_frame_free(&m_frame);
}

HRESULT CAudioDecodeStream::Open(const std::string& path) {
    const HRESULT hr = OpenDecoder(path, AVMEDIA_TYPE_AUDIO);
    if (hr != S_OK) return hr;
    const AVCodecParameters* parameters = m_decoder.Stream()->codecpar;
    m_rate = parameters->sample_rate;
    m_channels = parameters->ch_layout.nb_channels;
    if (m_channels > kMaxChannels) {
        TRACE_LINE(u"Sound of [%s] has %d channels", win::Utf8ToUtf16(path).c_str(), m_channels);
        return E_FAIL;
    }
    m_frame = av_frame_alloc();
    if (!m_frame) return E_OUTOFMEMORY;
    m_sample.kind = SAMPLE_KIND_AUDIO;
    m_sample.sound.sampleRate = m_rate;
    m_sample.sound.channels = m_channels;
    m_sample.sound.bits = kBytesPerSample * 8;
    m_sample.time = m_sample.time2 = SAMPLE_TIME_UNSET;
    return S_OK;
}

StreamDesc CAudioDecodeStream::Describe() const {
    return DescribeAudioStream(m_decoder.Input(), m_decoder.StreamIndex(), m_length);
}

// Counts from the input's zero: with a 1/1000 time base, a zero of 500 and 44100 Hz, timestamp
// 1500 becomes sample 44100.
int64_t CAudioDecodeStream::SampleNumberOf(int64_t timestamp) const {
    const AVRational base = m_decoder.Stream()->time_base;
    const int64_t zero = av_rescale_q(m_decoder.Input().Zero(), AV_TIME_BASE_Q, base);
    return av_rescale_q(timestamp - zero, base, AVRational{1, m_rate});
}

bool CAudioDecodeStream::EnsureStarted() {
    if (!m_started) {
        // Set before decoding, so a failed first attempt is not repeated.
        m_started = true;
        DecodeNext();
    }
    return !m_atEnd;
}

// Delivers the first convertible frame that reaches past sample `from`, cutting off what lies
// before it. With `from` 1000, a frame covering 0 to 1024 is kept with 1000 samples skipped and 24
// left.
bool CAudioDecodeStream::DecodeNext(int64_t from) {
    for (;;) {
        const int result = m_decoder.ReceiveFrame(m_frame);
        if (result < 0) {
            if (result != AVERROR_EOF)
                TRACE_LINE(u"Decoding [%s] stopped: %s",
                           win::Utf8ToUtf16(m_decoder.Input().Path()).c_str(),
                           win::Utf8ToUtf16(DescribeAvError(result)).c_str());
            m_atEnd = true;
            return false;
        }
        // The first buffer after opening or a seek takes its place from its time stamp; the
        // following ones continue the count, so rounding never accumulates.
        int64_t start = m_nextPosition;
        if (!m_positionKnown && m_frame->best_effort_timestamp != AV_NOPTS_VALUE)
            start = SampleNumberOf(m_frame->best_effort_timestamp);
        m_positionKnown = true;
        const int64_t end = start + m_frame->nb_samples;
        // Advanced before the frame can be dropped, so skipped or unconvertible frames still take
        // up their time.
        m_nextPosition = end;
        if (end <= from) continue;
        const int skipped = from > start ? static_cast<int>(from - start) : 0;
        if (!Convert(m_frame, skipped)) continue;
        m_position = start + skipped;
        m_atEnd = false;
        return true;
    }
}

// Keeps the converter while the sample format stays the same. Rate and layout are equal on both
// sides, so only the format is converted.
bool CAudioDecodeStream::PrepareResampler(const AVFrame* frame) {
    if (m_resampler && m_resamplerFormat == frame->format) return true;
    swr_free(&m_resampler);
    AVChannelLayout layout = UsableLayout(frame->ch_layout);
    const bool made =
        layout.nb_channels == m_channels &&
        swr_alloc_set_opts2(&m_resampler, &layout, AV_SAMPLE_FMT_S16, m_rate, &layout,
                            static_cast<AVSampleFormat>(frame->format), m_rate, 0, nullptr) >= 0 &&
        swr_init(m_resampler) >= 0;
    av_channel_layout_uninit(&layout);
    if (!made) {
        // A context that was allocated but not initialised must not stay, or the check at the top
        // could take it for a ready one.
        swr_free(&m_resampler);
        return false;
    }
    m_resamplerFormat = static_cast<AVSampleFormat>(frame->format);
    return true;
}

bool CAudioDecodeStream::Convert(const AVFrame* frame, int skipped) {
    if (frame->sample_rate != m_rate || !PrepareResampler(frame)) return false;
    const std::size_t frameBytes = std::size_t(m_channels) * kBytesPerSample;
    const int capacity = swr_get_out_samples(m_resampler, frame->nb_samples);
    if (capacity <= 0) return false;
    m_buffer.resize(std::size_t(capacity) * frameBytes);
    uint8_t* target = m_buffer.data();
    const int converted =
        swr_convert(m_resampler, &target, capacity,
                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted <= skipped) return false;
    const int kept = converted - skipped;
    // The kept samples move to the front of the buffer; the ranges may overlap, hence memmove.
    std::memmove(target, target + skipped * frameBytes, kept * frameBytes);
    m_sample.sound.data = target;
    m_sample.sound.length = static_cast<INT>(kept * frameBytes);
    m_sample.sound.capacity = static_cast<INT>(m_buffer.size());
    return true;
}

double CAudioDecodeStream::Seek(double seconds, INT) {
    // Written as a negation so that NaN also becomes 0.
    if (!(seconds >= 0.0)) seconds = 0.0;
    // Refused before any state changes, so the stream keeps its place.
    if (m_length > 0.0 && seconds >= m_length) return -1.0;
    const int64_t target = std::llround(seconds * m_rate);
    if (!m_decoder.SeekBefore(m_decoder.Input().TimestampOf(m_decoder.StreamIndex(), seconds))) {
        m_atEnd = true;
        return -1.0;
    }
    if (m_resampler) swr_init(m_resampler);  // forget what the converter held
    m_started = true;
    m_positionKnown = false;
    if (!DecodeNext(target)) return -1.0;
    return static_cast<double>(m_position) / m_rate;
}

MediaSample* CAudioDecodeStream::GetSample() {
    if (!EnsureStarted()) return nullptr;
    // Times are in 100 ns units: position 22050 at 44100 Hz gives 5000000.
    m_sample.time = av_rescale(m_position, 10000000, m_rate);
    m_sample.time2 = m_sample.time;
    const int64_t samples = m_sample.sound.length / (int64_t{m_channels} * kBytesPerSample);
    m_sample.duration = static_cast<INT>(av_rescale(samples, 10000000, m_rate));
    return &m_sample;
}

INT CAudioDecodeStream::Next() {
    // On an unstarted stream this decodes the first frame, and the call below then moves on to the
    // second.
    if (!EnsureStarted()) return 0;
    return DecodeNext() ? 1 : 0;
}

double CAudioDecodeStream::Position() {
    if (!m_started) return 0.0;
    // At the end, the position is where the last decoded frame stops, not where it starts.
    return static_cast<double>(m_atEnd ? m_nextPosition : m_position) / m_rate;
}
