/*
 * Makes synthetic input, runs a converter on it and measures the file that comes out. Conversion
 * creates the converter, hands it the record in parts and registers a static callback, which
 * counts the reports under a mutex and wakes the waiting test. GatedStream can stand between a
 * generated stream and the converter to slow or hold the reading. Probe reads a file as it stands,
 * adding up its packets and decoding its pictures to mean luma, so the run has to be over first.
 */
#include "ConverterHarness.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include "base/com/Guid.h"
#include "win/codepage.h"

#include "factorion/Factorion.h"

namespace convertertest {

namespace {

constexpr double kToneHertz = 440.0;

// Packs up to four characters with the first in the lowest byte and pads short text with spaces:
// "MP2" gives 0x2032504D. Empty text becomes FOURCC_NONE instead of four spaces.
DWORD CodeOf(const char* text) {
    if (!*text) return FOURCC_NONE;
    char padded[5] = "    ";
    std::memcpy(padded, text, std::min<std::size_t>(std::strlen(text), 4));
    DWORD code = 0;
    for (int index = 0; index < 4; ++index) code |= DWORD(BYTE(padded[index])) << (8 * index);
    return code;
}

// The steady clock keeps a change of the system time from stretching or cutting a wait.
std::chrono::steady_clock::time_point Deadline(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::milliseconds(std::int64_t(seconds * 1000.0));
}

// Samples a packet's side data marks as not to be heard (an encoder's delay and padding).
std::int64_t SkippedSamples(const AVPacket& packet) {
    std::size_t size = 0;
    const uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!skip || size < 8) return 0;
    // Two little-endian 32-bit counts: samples to drop at the packet's start, then at its end.
    return std::int64_t(AV_RL32(skip)) + AV_RL32(skip + 4);
}

}  // namespace

ComPtr<CTestStream> MovingPattern(INT width, INT height, double rate, double seconds) {
    // Rounded to whole frames: 2 seconds at 29.97 is 59.94, so 60 frames.
    const auto count = INT(std::lround(seconds * rate));
    return CTestStream::Planar(width, height, count, rate, [](INT frame, INT x, INT y) {
        // The shift moves luma and the first chroma value by three pixels a frame; the second
        // depends on the row alone. Luma stays within 16 to 235, so the sums fit a byte.
        const INT shifted = x + 3 * frame;
        return Yuv{BYTE(16 + (shifted * 7 + y * 3) % 220), BYTE(64 + (shifted % 128)),
                   BYTE(192 - (y % 128))};
    });
}

ComPtr<CTestStream> Tone(INT sampleRate, INT channels, double seconds) {
    // A tenth of a second: 4410 samples at 44100 Hz, and 2.5 seconds make 25 buffers.
    const INT perBuffer = sampleRate / 10;
    const auto buffers = INT(std::lround(seconds * 10.0));
    return CTestStream::Sound(sampleRate, channels, perBuffer, buffers, [=](INT frame, INT) {
        // The second argument is left unused, so it has no part in the value. The peak of 8000 is
        // about a quarter of the 16-bit range.
        const double phase = 2.0 * std::numbers::pi * kToneHertz * frame / sampleRate;
        return std::int16_t(std::lround(8000.0 * std::sin(phase)));
    });
}

// The reference count starts at zero, so a new object belongs in a ComPtr at once.
GatedStream::GatedStream(ComPtr<CTestStream> inner, std::int64_t gate, int delay)
    : m_inner(std::move(inner)), m_gate(gate), m_delay(delay) {}

// Opens the gate for good, as nothing closes it again. The flag changes under the lock, so a
// reader between its test and its wait cannot miss the wake-up.
void GatedStream::Open() {
    std::lock_guard guard(m_lock);
    m_open = true;
    m_opened.notify_all();
}

HRESULT GatedStream::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsSameGuid(iid, IID_IMediaStream) && !IsSameGuid(iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IMediaStream*>(this);
    AddRef();
    return S_OK;
}

ULONG GatedStream::Release() {
    // Kept in a local because the object may be gone by the time the count is returned.
    const ULONG count = --m_count;
    if (count == 0) delete this;
    return count;
}

MediaSample* GatedStream::GetSample() {
    if (m_delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_delay));
    // The frame number is the count of Next calls, and Seek does not reset it. With a gate of 50,
    // frames 0 to 49 pass and the read after the fiftieth Next waits.
    if (m_frame >= m_gate) {
        std::unique_lock guard(m_lock);
        m_opened.wait(guard, [&] { return m_open; });
    }
    return m_inner->GetSample();
}

INT GatedStream::Next() {
    ++m_frame;
    return m_inner->Next();
}

TEncParams Record(const char* container, const char* video, const char* audio, INT width,
                  INT height, double rate, INT sampleRate, INT channels) {
    TEncParams params;
    // Fields not set below, such as Norm, are thus zero.
    std::memset(&params, 0, sizeof params);
    params.Container = CodeOf(container);
    params.VideoCodec = CodeOf(video);
    params.Width = width;
    params.Height = height;
    params.FrameRate = rate;
    params.AudioCodec = CodeOf(audio);
    params.SampleRate = sampleRate;
    params.Channels = channels;
    params.VideoBitrate = 800000;
    params.AudioBitrate = 128000;
    return params;
}

TEncParams DvdRecord(INT norm) {
    // The size and the zero rate are not what the file ends up with: the DVD tests expect 720 by
    // 480 at 30000/1001 or 720 by 576 at 25, according to the norm.
    TEncParams params = Record("mpg2", "MP2V", "AC3 ", 854, 484, 0.0, 48000, 2);
    params.Norm = norm;
    params.VideoCode = ENC_VIDEO_CODE_DVD;
    params.VideoBitrate = 6000000;
    params.AudioBitrate = 192000;
    return params;
}

Conversion::Conversion() {
    // This level holds for FFmpeg in the whole process.
    av_log_set_level(AV_LOG_ERROR);
    EXPECT_EQ(JQCreateInstance(&CLSID_MediaConverter, nullptr, 0, &IID_IMediaConverter,
                               m_converter.PutVoid()),
              S_OK);
    // A failed EXPECT does not leave the constructor, so the pointer is tested before use. The
    // converter keeps this object's address as the callback's user value, so the object has to
    // stay where it is.
    if (m_converter) m_converter->SetCallback(&Conversion::Callback, this);
}

Conversion::~Conversion() {
    // Released before the recorder goes: releasing stops the run.
    m_converter = ComPtr<IMediaConverter>();
}

void Conversion::Configure(TEncParams params, const std::filesystem::path& output,
                           IMediaStream* video, IMediaStream* audio) {
    ComPtr<ICheckEncParams> check;
    // A failed ASSERT here returns from Configure alone; the calling test goes on with its next
    // line.
    ASSERT_EQ(
        JQCreateInstance(&CLSID_CheckEncParams, nullptr, 0, &IID_ICheckEncParams, check.PutVoid()),
        S_OK);
    // Works on this call's own copy, so the caller's record, such as a row of a profile table,
    // keeps its values.
    check->Check(&params);
    ComPtr<IMediaEncParam> encoder;
    ASSERT_EQ(m_converter->GetEncParam(encoder.Put()), S_OK);
    ASSERT_EQ(encoder->SetContainer(params.Container), S_OK);
    // Points into the local record at the offset where its video fields begin; that memory ends
    // with this call. The audio part below works the same way.
    TEncStreamDesc videoPart{params.VideoCodec, ENC_VIDEO_PART_SIZE,
                             reinterpret_cast<BYTE*>(&params) + ENC_VIDEO_PART_OFFSET};
    ASSERT_EQ(encoder->SetStreamParams(SAMPLE_KIND_VIDEO, &videoPart), S_OK);
    TEncStreamDesc audioPart{params.AudioCodec, ENC_AUDIO_PART_SIZE,
                             reinterpret_cast<BYTE*>(&params) + ENC_AUDIO_PART_OFFSET};
    ASSERT_EQ(encoder->SetStreamParams(SAMPLE_KIND_AUDIO, &audioPart), S_OK);
    ASSERT_EQ(m_converter->SetOutputFile(output.u16string().c_str()), S_OK);
    ComPtr<IVideoInput> videoInput;
    ASSERT_EQ(m_converter->QueryInterface(IID_IVideoInput, videoInput.PutVoid()), S_OK);
    ASSERT_EQ(videoInput->SetInput(video), S_OK);
    ComPtr<IAudioInput> audioInput;
    ASSERT_EQ(m_converter->QueryInterface(IID_IAudioInput, audioInput.PutVoid()), S_OK);
    ASSERT_EQ(audioInput->SetInput(audio), S_OK);
}

bool Conversion::WaitForEnd(double seconds) {
    std::unique_lock guard(m_lock);
    // The condition is tested before sleeping, so an end reported before this call counts. A
    // stopped run reports neither outcome, and waiting for one would use up the whole time.
    return m_changed.wait_until(guard, Deadline(seconds),
                                [&] { return m_finishes > 0 || m_failures > 0; });
}

bool Conversion::WaitForProgress(int reports, double seconds) {
    std::unique_lock guard(m_lock);
    // The number is a total since the object was made, not a count of new reports. A run that
    // ended with fewer also answers true, so a caller that cares has to check which it was.
    return m_changed.wait_until(guard, Deadline(seconds), [&] {
        return m_progresses >= reports || m_finishes > 0 || m_failures > 0;
    });
}

int Conversion::Progresses() const {
    std::lock_guard guard(m_lock);
    return m_progresses;
}

int Conversion::Finishes() const {
    std::lock_guard guard(m_lock);
    return m_finishes;
}

int Conversion::Failures() const {
    std::lock_guard guard(m_lock);
    return m_failures;
}

int Conversion::Callbacks() const {
    std::lock_guard guard(m_lock);
    return m_callbacks;
}

std::vector<INT> Conversion::States() const {
    // Returned as a copy, which the caller can read without the lock while callbacks go on adding
    // to the list.
    std::lock_guard guard(m_lock);
    return m_states;
}

ConverterFailure Conversion::LastFailure() const {
    std::lock_guard guard(m_lock);
    return m_failure;
}

// Called by the converter, at times from inside Start, as with a refused record. It takes the
// lock, which is not recursive, so no method may call the converter while holding it. What data
// points to depends on the code, and the state or failure is copied here because the pointer is
// not kept.
INT Conversion::Callback(void* user, INT kind, INT code, void* data) {
    auto& self = *static_cast<Conversion*>(user);
    std::lock_guard guard(self.m_lock);
    ++self.m_callbacks;
    if (kind == CONVERT_KIND_PROGRESS) ++self.m_progresses;
    if (kind == CONVERT_KIND_EVENT && code == CONVERT_EVENT_FINISHED) ++self.m_finishes;
    if (kind == CONVERT_KIND_EVENT && code == CONVERT_EVENT_STATE)
        self.m_states.push_back(*static_cast<INT*>(data));
    if (kind == CONVERT_KIND_EVENT && code == CONVERT_EVENT_FAILED) {
        ++self.m_failures;
        self.m_failure = *static_cast<ConverterFailure*>(data);
    }
    // Each report wakes the waiters; their own conditions decide whether it was the one they need.
    self.m_changed.notify_all();
    return 1;
}

std::string FailureText(const ConverterFailure& failure) {
    std::string text;
    win::EncodeUtf8(std::u16string(failure.text), text);
    return text;
}

// Decodes a packet of the video (null: the end) and adds each frame's mean luma.
void DecodeLuma(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame,
                std::vector<double>& luma) {
    // Without a decoder the packets can still be counted, and the luma list stays empty.
    if (!decoder || avcodec_send_packet(decoder, packet) < 0) return;
    // A packet may yield no frame or several, since a decoder holds frames back to put them in
    // presentation order.
    while (avcodec_receive_frame(decoder, frame) >= 0) {
        double sum = 0.0;
        // Rows are linesize bytes apart, which can be more than the width. Plane 0 is read as one
        // byte per pixel.
        for (int row = 0; row < frame->height; ++row)
            for (int x = 0; x < frame->width; ++x)
                sum += frame->data[0][row * frame->linesize[0] + x];
        luma.push_back(sum / (double(frame->width) * frame->height));
        av_frame_unref(frame);
    }
}

// A decoder for the stream's codec, null when there is none.
AVCodecContext* OpenDecoder(const AVCodecParameters* parameters) {
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    // Freeing the context also sets the pointer to null, which is the answer for a decoder that
    // did not open.
    if (decoder && (avcodec_parameters_to_context(decoder, parameters) < 0 ||
                    avcodec_open2(decoder, codec, nullptr) < 0))
        avcodec_free_context(&decoder);
    return decoder;
}

ProbedFile Probe(const std::filesystem::path& path) {
    ProbedFile probed;
    AVFormatContext* format = nullptr;
    // A failed open leaves no context behind, so this return has nothing to close, unlike the next
    // one.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return probed;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return probed;
    }
    probed.opened = true;
    int videoIndex = -1;
    int audioIndex = -1;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const AVStream* stream = format->streams[index];
        const AVCodecParameters* codec = stream->codecpar;
        // The first stream of each kind is the one measured; later ones are passed over.
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
            videoIndex = int(index);
            probed.videoCodec = avcodec_get_name(codec->codec_id);
            probed.width = codec->width;
            probed.height = codec->height;
            probed.frameRate =
                av_q2d(stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate);
            // A zero numerator means the pixel shape is unknown, and square pixels are assumed.
            // With 32:27 pixels, 720 by 480 gives 1.778, which is 16:9.
            const AVRational sar =
                codec->sample_aspect_ratio.num ? codec->sample_aspect_ratio : AVRational{1, 1};
            probed.displayAspect = av_q2d(sar) * codec->width / codec->height;
        }
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0) {
            audioIndex = int(index);
            // Codings without a fixed frame size, such as PCM, leave this at 0. An AAC frame of
            // 1024 samples at 44100 Hz gives 0.023 seconds.
            if (codec->frame_size > 0 && codec->sample_rate > 0)
                probed.audioFrameSeconds = double(codec->frame_size) / codec->sample_rate;
            probed.audioCodec = avcodec_get_name(codec->codec_id);
            probed.sampleRate = codec->sample_rate;
            probed.channels = codec->ch_layout.nb_channels;
        }
    }
    AVCodecContext* decoder =
        videoIndex >= 0 ? OpenDecoder(format->streams[videoIndex]->codecpar) : nullptr;
    AVFrame* decoded = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        const AVStream* stream = format->streams[packet->stream_index];
        if (packet->stream_index == audioIndex) {
            probed.audioSeconds += packet->duration * av_q2d(stream->time_base);
            // Encoder delay and padding count in the packets' durations but are not heard, so they
            // come off the sum.
            probed.audioSeconds -= SkippedSamples(*packet) / double(probed.sampleRate);
        }
        if (packet->stream_index == videoIndex) {
            ++probed.videoPackets;
            if (packet->pts != AV_NOPTS_VALUE) {
                // A missing start time is a huge negative number, which the maximum turns into 0.
                const std::int64_t start = std::max<std::int64_t>(stream->start_time, 0);
                const double seconds = (packet->pts - start) * av_q2d(stream->time_base);
                // Time becomes a frame number: a pts 1024 past the start in units of 1/12800
                // second is 0.08 seconds, frame 2 at 25 frames per second.
                probed.videoFrames.push_back(std::llround(seconds * probed.frameRate));
            }
            DecodeLuma(decoder, packet, decoded, probed.videoLuma);
        }
        av_packet_unref(packet);
    }
    // A null packet drains the decoder; without it the frames it still holds would be missing from
    // the end of the list.
    DecodeLuma(decoder, nullptr, decoded, probed.videoLuma);
    av_packet_free(&packet);
    av_frame_free(&decoded);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return probed;
}

}  // namespace convertertest
