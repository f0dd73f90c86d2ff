/*
 * Supplies what the converter benchmarks need: checked parameter records, a stream of photos, a
 * bare converter and a plain FFmpeg encoder to set beside it. BareConverter wires a record and the
 * input streams into a converter and registers a ConverterEnd, whose Wait blocks until the
 * callback reports the end. BareEncoder takes its settings from the same kind of record, and
 * Encode throws its packets away, so no file writing is included.
 */
#include "ConverterInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <climits>

#include <vector>

#include "BenchSupport.h"
#include "factorion/Factorion.h"

namespace bench {

// The first character lands in the lowest byte: "H264" gives 0x34363248. The text needs at least
// four characters, and the BYTE cast keeps one above 127 from spreading its sign bit.
DWORD FourCC(const char* text) {
    DWORD code = 0;
    for (int index = 0; index < 4; ++index) code |= DWORD(BYTE(text[index])) << (8 * index);
    return code;
}

// Check works on this function's own copy, so the caller's record stays as it was. Without a
// checker object the copy comes back unchanged.
TEncParams CheckedRecord(TEncParams params) {
    ComPtr<ICheckEncParams> check;
    JQCreateInstance(&CLSID_CheckEncParams, nullptr, 0, &IID_ICheckEncParams, check.PutVoid());
    if (check) check->Check(&params);
    return params;
}

ComPtr<CTestStream> PhotoFrames(INT width, INT height, double rate, INT frames) {
    constexpr INT kPhotos = 4;
    const INT chromaWidth = width / 2;
    std::vector<std::vector<BYTE>> y(kPhotos), u(kPhotos), v(kPhotos);
    for (INT photo = 0; photo < kPhotos; ++photo) {
        const OwnedPicture picture = CameraLikePhoto(width, height, unsigned(photo + 1));
        y[photo].resize(std::size_t(width) * height);
        // Chroma is halved both ways: 1920 x 1080 needs 960 x 540 = 518400 bytes for each plane.
        u[photo].resize(std::size_t(chromaWidth) * height / 2);
        v[photo].resize(u[photo].size());
        PixToYuv420(y[photo].data(), width, u[photo].data(), chromaWidth, v[photo].data(),
                    chromaWidth, picture.get());
    }
    ComPtr<CTestStream> stream =
        CTestStream::Planar(width, height, kPhotos, rate, [&](INT frame, INT x, INT row) {
            // Each 2 x 2 block of pixels shares one chroma sample. At a width of 1920, x = 5 in
            // row 3 reads 1 x 960 + 2 = 962.
            const std::size_t chroma = std::size_t(row / 2) * chromaWidth + x / 2;
            return Yuv{y[frame][std::size_t(row) * width + x], u[frame][chroma], v[frame][chroma]};
        });
    // The arrays hold only kPhotos pictures, so the stream is made with that many frames and
    // brought to the wanted length afterwards.
    stream->RepeatTo(std::size_t(frames));
    return stream;
}

INT ConverterEnd::Callback(void* user, INT kind, INT code, void*) {
    auto& self = *static_cast<ConverterEnd*>(user);
    // State events and other kinds of call do not end the wait; any other event does, and only
    // CONVERT_EVENT_FAILED counts as failure.
    if (kind != CONVERT_KIND_EVENT || code == CONVERT_EVENT_STATE) return 1;
    std::lock_guard guard(self.lock);
    self.done = true;
    self.failed = code == CONVERT_EVENT_FAILED;
    self.ended.notify_all();
    return 1;
}

bool ConverterEnd::Wait() {
    std::unique_lock guard(lock);
    // Testing done covers an end that came before the wait began, as well as spurious wake-ups.
    ended.wait(guard, [&] { return done; });
    return !failed;
}

// Answers null when no converter can be created. `end` is registered by address, so it has to
// outlive the converter's callbacks.
ComPtr<IMediaConverter> BareConverter(const TEncParams& record, const std::filesystem::path& output,
                                      IMediaStream* video, IMediaStream* audio, ConverterEnd& end) {
    ComPtr<IMediaConverter> converter;
    JQCreateInstance(&CLSID_MediaConverter, nullptr, 0, &IID_IMediaConverter, converter.PutVoid());
    if (!converter) return converter;
    // The parts' bytes are copied by SetStreamParams.
    TEncParams copy = record;
    BYTE* bytes = reinterpret_cast<BYTE*>(&copy);
    TEncStreamDesc videoPart{copy.VideoCodec, ENC_VIDEO_PART_SIZE, bytes + ENC_VIDEO_PART_OFFSET};
    TEncStreamDesc audioPart{copy.AudioCodec, ENC_AUDIO_PART_SIZE, bytes + ENC_AUDIO_PART_OFFSET};
    ComPtr<IMediaEncParam> encoder;
    converter->GetEncParam(encoder.Put());
    encoder->SetContainer(copy.Container);
    encoder->SetStreamParams(SAMPLE_KIND_VIDEO, &videoPart);
    if (audio) encoder->SetStreamParams(SAMPLE_KIND_AUDIO, &audioPart);
    converter->SetOutputFile(output.u16string().c_str());
    ComPtr<IVideoInput> videoInput;
    converter->QueryInterface(IID_IVideoInput, videoInput.PutVoid());
    if (videoInput) videoInput->SetInput(video);
    ComPtr<IAudioInput> audioInput;
    if (audio && SUCCEEDED(converter->QueryInterface(IID_IAudioInput, audioInput.PutVoid())))
        audioInput->SetInput(audio);
    converter->SetCallback(&ConverterEnd::Callback, &end);
    return converter;
}

BareEncoder::BareEncoder(const TEncParams& record, const char* encoder, int rateNumerator,
                         int rateDenominator)
    : m_frame(av_frame_alloc()), m_packet(av_packet_alloc()) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    m_context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!m_context || !m_frame || !m_packet) return;
    const AVRational rate{rateNumerator, rateDenominator};
    m_context->width = record.Width;
    m_context->height = record.Height;
    // The time base is one frame's duration, 1/25 s at 25 frames a second, so Encode can number
    // its frames 0, 1, 2 as timestamps.
    m_context->time_base = av_inv_q(rate);
    m_context->framerate = rate;
    m_context->pix_fmt = AV_PIX_FMT_YUV420P;
    m_context->bit_rate = record.VideoBitrate;
    if (record.GopSize > 0) m_context->gop_size = record.GopSize;
    if (record.MaxVideoBitrate > 0) {
        m_context->rc_max_rate = record.MaxVideoBitrate;
        // The buffer size is counted in bits: 224 KiB times 8.
        m_context->rc_buffer_size = 224 * 1024 * 8;
    }
    // Turns the picture's aspect into that of one pixel: 16:9 at 720 x 576 is 9216:6480, reduced
    // to 64:45.
    if (record.AspectX > 0)
        av_reduce(&m_context->sample_aspect_ratio.num, &m_context->sample_aspect_ratio.den,
                  record.AspectX * record.Height, record.AspectY * record.Width, INT_MAX);
    if (codec->id == AV_CODEC_ID_H264) av_opt_set(m_context->priv_data, "preset", "veryfast", 0);
    m_opened = avcodec_open2(m_context, codec, nullptr) >= 0;
}

BareEncoder::~BareEncoder() {
    // FFmpeg's free functions accept null pointers, so this also cleans up after a constructor
    // that returned early.
    avcodec_free_context(&m_context);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

// Null planes flush the encoder: it gives out its delayed packets and takes no more frames, so
// that call comes last.
void BareEncoder::Encode(const PlanarFrame* planes) {
    if (!m_opened) return;
    if (planes) {
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = planes->width;
        m_frame->height = planes->height;
        // The frame borrows the caller's planes and owns no buffer, so they have to stay valid
        // through the send.
        m_frame->data[0] = planes->y;
        m_frame->data[1] = planes->u;
        m_frame->data[2] = planes->v;
        m_frame->linesize[0] = planes->yStride;
        m_frame->linesize[1] = planes->uStride;
        m_frame->linesize[2] = planes->vStride;
        m_frame->pts = m_next++;
    }
    avcodec_send_frame(m_context, planes ? m_frame : nullptr);
    while (avcodec_receive_packet(m_context, m_packet) == 0) av_packet_unref(m_packet);
}

}  // namespace bench
