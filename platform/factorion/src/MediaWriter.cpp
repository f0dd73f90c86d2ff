/*
 * Turns raw pictures and sound into one encoded file through FFmpeg. Open builds the muxer, then
 * the encoders with their streams, then the file with its header, since each step needs the one
 * before. Pictures go straight to their encoder, while sound is resampled, cut at the limit and
 * queued until a whole encoder frame is there. Both paths meet in Encode, which writes packets to
 * the muxer under a lock. Finish pads and drains the sound, drains the video and writes the
 * trailer, and Close releases whatever was made, however far things got.
 */
#include "MediaWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <mutex>
#include <numeric>
#include <string_view>
#include <vector>

#include "EncParamCheck.h"
#include "win/codepage.h"
#include "win/filecontents.h"

namespace {

// DVD players read a program stream whose peak rate and pack size are the DVD's.
constexpr const char* kDvdMuxRate = "10080000";
constexpr const char* kDvdPacketSize = "2048";
// 224 KiB expressed in bits (1,835,008), the unit rc_buffer_size takes.
constexpr int kDvdVideoBufferBits = 224 * 1024 * 8;
constexpr int kVideoFrameAlignment = 64;  // bytes: rows start where the encoders' vectors like
constexpr INT kDefaultAudioFrameSize = 1024;

std::u16string Widen(const std::string& text) {
    std::u16string wide;
    win::DecodeUtf8(text, wide);
    return wide;
}

// E_DISK_FULL when FFmpeg's code `code` tells a full disk (or quota), so that the caller can
// name the disk; else E_FAIL.
HRESULT Failed(std::u16string& error, const std::u16string& what, int code = 0) {
    error = what;
    // With the default code of 0 there is no FFmpeg reason to add, so the text stays as given and
    // the result is plain E_FAIL.
    if (code >= 0) return E_FAIL;
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, reason, sizeof reason);
    error += u": " + Widen(reason);
    return win::WriteResult(AVUNERROR(code)) == E_DISK_FULL ? E_DISK_FULL : E_FAIL;
}

std::u16string EncoderText(const char* name) {
    return u" (" + Widen(name) + u")";
}

// False when the muxer refuses the codec; a muxer that cannot tell is left to decide when the
// file starts.
bool ContainerTakes(const AVFormatContext* format, const AVCodec* codec) {
    return avformat_query_codec(format->oformat, codec->id, FF_COMPLIANCE_NORMAL) != 0;
}

// Derives the pixel's shape from the picture's: 16:9 shown on 720x576 gives 16*576 : 9*720 =
// 9216:6480, reduced to 64:45. Without a usable aspect the answer is 0/1, which FFmpeg reads as
// unknown.
AVRational AspectOfPixels(const TEncParams& params) {
    if (params.AspectX <= 0 || params.AspectY <= 0) return {0, 1};
    AVRational aspect{params.AspectX * params.Height, params.AspectY * params.Width};
    av_reduce(&aspect.num, &aspect.den, aspect.num, aspect.den, INT_MAX);
    return aspect;
}

}  // namespace

MediaWriter::~MediaWriter() {
    Close();
}

INT MediaWriter::AudioRate() const {
    return m_audio ? m_audio->sample_rate : 0;
}

HRESULT MediaWriter::Open(const std::string& path, const TEncParams& params,
                          std::u16string& error) {
    m_path = path;
    const ContainerEntry* container = FindContainer(params.Container);
    if (!container)
        return Failed(error, u"Unknown container code \"" + CodeText(params.Container) + u"\"");
    const VideoCodecEntry* video = FindVideoCodec(params.VideoCodec);
    const AudioCodecEntry* audio = FindAudioCodec(params.AudioCodec);
    if (params.VideoCodec != FOURCC_NONE && !video)
        return Failed(error, u"Unknown video code \"" + CodeText(params.VideoCodec) + u"\"");
    if (params.AudioCodec != FOURCC_NONE && !audio)
        return Failed(error, u"Unknown audio code \"" + CodeText(params.AudioCodec) + u"\"");
    // The codes were checked first, so an unknown video code fails even for a container that then
    // drops the video. A record left with no sound either is turned down on the next line.
    if (container->kind == ContainerKind::AudioOnly) video = nullptr;
    if (!video && !audio) return Failed(error, u"Neither a video nor an audio code is set");
    const int made =
        avformat_alloc_output_context2(&m_format, nullptr, container->muxer, path.c_str());
    if (made < 0 || !m_format)
        return Failed(error, u"No muxer for container" + EncoderText(container->muxer), made);
    m_videoPacket = av_packet_alloc();
    m_audioPacket = av_packet_alloc();
    if (!m_videoPacket || !m_audioPacket) return E_OUTOFMEMORY;
    // The file comes last: the header needs every stream in place, and settings an encoder refuses
    // then fail before anything at the path is created or overwritten.
    HRESULT hr = S_OK;
    if (video) hr = OpenVideo(params, *video, error);
    if (SUCCEEDED(hr) && audio) hr = OpenAudio(params, *audio, error);
    if (SUCCEEDED(hr)) hr = OpenFile(path, *container, error);
    return hr;
}

// `context` is the caller's m_video or m_audio, so a context made here is released by Close even
// when a later step of opening fails. m_format must exist already, as the container is asked about
// the codec.
HRESULT MediaWriter::NewEncoder(const char* name, DWORD code, const std::u16string& kind,
                                const AVCodec*& codec, AVCodecContext*& context,
                                std::u16string& error) {
    codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return Failed(error, u"The " + kind + u" encoder is not installed" + EncoderText(name));
    if (!ContainerTakes(m_format, codec))
        return Failed(error,
                      u"The container does not take " + kind + u" \"" + CodeText(code) + u"\"");
    context = avcodec_alloc_context3(codec);
    return context ? S_OK : E_OUTOFMEMORY;
}

HRESULT MediaWriter::OpenVideo(const TEncParams& params, const VideoCodecEntry& entry,
                               std::u16string& error) {
    const AVCodec* codec = nullptr;
    const HRESULT found =
        NewEncoder(entry.encoder, params.VideoCodec, u"video", codec, m_video, error);
    if (FAILED(found)) return found;
    const RateFraction rate = FrameRateFraction(params.FrameRate);
    m_video->width = params.Width;
    m_video->height = params.Height;
    // One tick is one frame, which lets WriteVideo use the frame index as the timestamp. At
    // 30000/1001 frames a second the time base is 1001/30000, so frame 30 stands at 1.001 s.
    m_video->time_base = {rate.denominator, rate.numerator};
    m_video->framerate = {rate.numerator, rate.denominator};
    m_video->pix_fmt = AV_PIX_FMT_YUV420P;
    m_video->bit_rate = params.VideoBitrate;
    m_video->sample_aspect_ratio = AspectOfPixels(params);
    if (params.GopSize > 0) m_video->gop_size = params.GopSize;
    // A peak rate is enforced against a buffer of a given size, so the two are set together or not
    // at all.
    if (params.MaxVideoBitrate > 0) {
        m_video->rc_max_rate = params.MaxVideoBitrate;
        m_video->rc_buffer_size = kDvdVideoBufferBits;
    }
    if (params.MinVideoBitrate > 0) m_video->rc_min_rate = params.MinVideoBitrate;
    // A private option of the encoder, which must be set before avcodec_open2 to count. The result
    // is ignored, so an H.264 encoder without this preset goes on with its own defaults.
    if (codec->id == AV_CODEC_ID_H264) av_opt_set(m_video->priv_data, "preset", "veryfast", 0);
    // Such containers keep the codec's headers once, apart from the packets. The flag has to be
    // set before the encoder opens, because that is when the headers are made.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(m_video, codec, nullptr);
    if (opened < 0)
        return Failed(error, u"The video encoder refused its settings" + EncoderText(entry.encoder),
                      opened);
    m_videoStream = avformat_new_stream(m_format, nullptr);
    if (!m_videoStream) return E_OUTOFMEMORY;
    // Only a wish: avformat_write_header may choose another time base for the stream, which is why
    // Encode rescales each packet.
    m_videoStream->time_base = m_video->time_base;
    m_videoStream->avg_frame_rate = m_video->framerate;
    m_videoStream->sample_aspect_ratio = m_video->sample_aspect_ratio;
    // Copied after avcodec_open2, so that the stream also gets the headers the encoder made while
    // opening.
    const int copied = avcodec_parameters_from_context(m_videoStream->codecpar, m_video);
    if (copied < 0) return Failed(error, u"Video stream", copied);
    // The size includes the padding of the rows: at 720x576 luma rows take 768 bytes and chroma
    // rows 384, in all 663,552 bytes. NewVideoFrame must lay out its planes with the same format,
    // size and alignment, or they would run past the buffer.
    const int frameBytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, params.Width, params.Height,
                                                    kVideoFrameAlignment);
    m_videoFrames =
        frameBytes > 0 ? av_buffer_pool_init(std::size_t(frameBytes), nullptr) : nullptr;
    return m_videoFrames ? S_OK : E_OUTOFMEMORY;
}

HRESULT MediaWriter::OpenAudio(const TEncParams& params, const AudioCodecEntry& entry,
                               std::u16string& error) {
    const AVCodec* codec = nullptr;
    const HRESULT found =
        NewEncoder(entry.encoder, params.AudioCodec, u"audio", codec, m_audio, error);
    if (FAILED(found)) return found;
    // Takes the first sample format the encoder lists; the resampler turns the incoming 16-bit
    // sound into it.
    m_audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    m_audio->sample_rate = params.SampleRate;
    av_channel_layout_default(&m_audio->ch_layout, params.Channels);
    m_audio->bit_rate = params.AudioBitrate;
    m_audio->time_base = {1, params.SampleRate};
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(m_audio, codec, nullptr);
    if (opened < 0)
        return Failed(error, u"The audio encoder refused its settings" + EncoderText(entry.encoder),
                      opened);
    // frame_size is known only once the encoder is open. Encoders that take any size, such as PCM,
    // give no useful value, so the sound is cut into default-sized pieces for them.
    const bool anySize = codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    m_audioFrameSize =
        (anySize || m_audio->frame_size <= 0) ? kDefaultAudioFrameSize : m_audio->frame_size;
    // Decides how the sound's tail is sent: as a short frame where the encoder allows one, else
    // filled up with silence to a full frame.
    m_smallLastFrame = anySize || (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    m_audioStream = avformat_new_stream(m_format, nullptr);
    // The size is only the starting capacity; the queue grows when more is written to it.
    m_audioQueue = av_audio_fifo_alloc(m_audio->sample_fmt, params.Channels, m_audioFrameSize);
    m_audioFrame = av_frame_alloc();
    if (!m_audioStream || !m_audioQueue || !m_audioFrame) return E_OUTOFMEMORY;
    m_audioStream->time_base = m_audio->time_base;
    const int copied = avcodec_parameters_from_context(m_audioStream->codecpar, m_audio);
    return copied < 0 ? Failed(error, u"Audio stream", copied) : S_OK;
}

HRESULT MediaWriter::OpenFile(const std::string& path, const ContainerEntry& container,
                              std::u16string& error) {
    const std::u16string file = u"\"" + Widen(path) + u"\"";
    // Muxers with AVFMT_NOFILE do their own output, so there is no file to open here or to close
    // later.
    if (!(m_format->oformat->flags & AVFMT_NOFILE)) {
        const int opened = avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) return Failed(error, u"Cannot create " + file, opened);
        m_fileOpen = true;
    }
    AVDictionary* options = nullptr;
    // Has the muxer move the index in front of the media when the trailer is written, so that
    // playback can start before the whole file has been read.
    if (container.indexFirst) av_dict_set(&options, "movflags", "+faststart", 0);
    if (container.kind == ContainerKind::Authoring) {
        av_dict_set(&options, "muxrate", kDvdMuxRate, 0);
        av_dict_set(&options, "packetsize", kDvdPacketSize, 0);
    }
    const int written = avformat_write_header(m_format, &options);
    // The muxer takes out the options it knows and leaves the rest in the dictionary, which is
    // ours to free either way.
    av_dict_free(&options);
    return written < 0 ? Failed(error, u"Cannot write " + file, written) : S_OK;
}

// Needs an open video encoder. The frame is reference counted through buf[0], so the encoder may
// hold on to the pixels after the caller's frame is freed, and the buffer returns to the pool with
// the last reference. av_frame_free also clears the pointer, which makes a failure answer null.
AVFrame* MediaWriter::NewVideoFrame() const {
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = m_video->width;
    frame->height = m_video->height;
    frame->buf[0] = av_buffer_pool_get(m_videoFrames);
    if (!frame->buf[0] ||
        av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, AV_PIX_FMT_YUV420P,
                             frame->width, frame->height, kVideoFrameAlignment) < 0)
        av_frame_free(&frame);
    return frame;
}

// Decided by the encoder's name, as other encoders may keep a reference to the frame while they
// wait for later ones. Without video the answer is false.
bool MediaWriter::CopiesVideoFrames() const {
    return m_video && m_video->codec && std::string_view(m_video->codec->name) == "libx264";
}

// The index counts ticks of the encoder's time base and must rise from frame to frame; at 25
// frames a second index 50 stands at 2 s. The frame is freed on failure too, so the caller must
// not touch it after this call.
HRESULT MediaWriter::WriteVideo(AVFrame* frame, std::int64_t index, std::u16string& error) {
    frame->pts = index;
    const HRESULT hr = Encode(m_video, m_videoStream, frame, error);
    av_frame_free(&frame);
    return hr;
}

// Keeps the resampler while the input's rate and channels stay the same, because it carries
// samples over from one call to the next. A change of either starts a new one.
HRESULT MediaWriter::PrepareResampler(INT rate, INT channels, std::u16string& error) {
    if (m_resampler && rate == m_resamplerRate && channels == m_resamplerChannels) return S_OK;
    swr_free(&m_resampler);
    AVChannelLayout input{};
    av_channel_layout_default(&input, channels);
    const int made =
        swr_alloc_set_opts2(&m_resampler, &m_audio->ch_layout, m_audio->sample_fmt,
                            m_audio->sample_rate, &input, AV_SAMPLE_FMT_S16, rate, 0, nullptr);
    // swr_alloc_set_opts2 has taken its own copy of the layout, so this one can go before
    // swr_init.
    av_channel_layout_uninit(&input);
    if (made < 0 || swr_init(m_resampler) < 0)
        return Failed(error, u"Cannot convert the sound", made);
    m_resamplerRate = rate;
    m_resamplerChannels = channels;
    return S_OK;
}

HRESULT MediaWriter::WriteAudio(const std::int16_t* values, INT frames, INT rate, INT channels,
                                std::u16string& error) {
    if (!m_audio || frames <= 0) return S_OK;
    HRESULT hr = PrepareResampler(rate, channels, error);
    if (FAILED(hr)) return hr;
    // An upper bound that counts samples still held from earlier calls; swr_convert may well give
    // fewer.
    const int room = swr_get_out_samples(m_resampler, frames);
    uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, m_audio->ch_layout.nb_channels,
                                           room, m_audio->sample_fmt, 0) < 0)
        return E_OUTOFMEMORY;
    // Interleaved sound has a single plane, so the address of this one pointer serves as the array
    // of planes.
    const auto* input = reinterpret_cast<const uint8_t*>(values);
    const int made = swr_convert(m_resampler, converted, room, &input, frames);
    // Keeps only what fits below the limit: with a limit of 48000, 47500 taken and 1024 made, 500
    // are kept. Once the limit is reached the sound is dropped without an error. A negative `made`
    // counts as 0 here, since clamp needs an upper bound not below the lower, and is reported
    // further down.
    const INT kept =
        INT(std::clamp<std::int64_t>(m_audioLimit - m_audioFrames, 0, std::max(made, 0)));
    if (kept > 0 &&
        av_audio_fifo_write(m_audioQueue, reinterpret_cast<void**>(converted), kept) < kept)
        hr = E_OUTOFMEMORY;
    // The first call frees the samples, the second the array of plane pointers. Both come before
    // the error checks so that no return leaks them.
    av_freep(&converted[0]);
    av_freep(&converted);
    if (made < 0) return Failed(error, u"Cannot convert the sound", made);
    if (FAILED(hr)) return hr;
    m_audioFrames += kept;
    return EncodeWholeAudioFrames(error);
}

// Goes through WriteAudio at the encoder's own rate and channel count, so the limit and the
// counting hold for silence as well. With a frame size of 1024, 2500 frames go in as 1024, 1024
// and 452.
HRESULT MediaWriter::WriteSilence(std::int64_t frames, std::u16string& error) {
    if (!m_audio || frames <= 0) return S_OK;
    const INT channels = m_audio->ch_layout.nb_channels;
    std::vector<std::int16_t> silence(static_cast<std::size_t>(m_audioFrameSize) * channels, 0);
    while (frames > 0) {
        const INT chunk = INT(std::min<std::int64_t>(frames, m_audioFrameSize));
        const HRESULT hr = WriteAudio(silence.data(), chunk, m_audio->sample_rate, channels, error);
        if (FAILED(hr)) return hr;
        frames -= chunk;
    }
    return S_OK;
}

// Many encoders accept a short frame only at the very end, so a remainder waits in the queue for
// the next sound or for Finish.
HRESULT MediaWriter::EncodeWholeAudioFrames(std::u16string& error) {
    while (av_audio_fifo_size(m_audioQueue) >= m_audioFrameSize) {
        const HRESULT hr = EncodeAudioFrame(m_audioFrameSize, error);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT MediaWriter::EncodeAudioFrame(INT frames, std::u16string& error) {
    // Drops the last frame's buffers instead of reusing them, since the encoder may still hold a
    // reference; av_frame_get_buffer then supplies new ones.
    av_frame_unref(m_audioFrame);
    m_audioFrame->format = m_audio->sample_fmt;
    m_audioFrame->sample_rate = m_audio->sample_rate;
    m_audioFrame->nb_samples = m_smallLastFrame ? frames : m_audioFrameSize;
    if (av_channel_layout_copy(&m_audioFrame->ch_layout, &m_audio->ch_layout) < 0 ||
        av_frame_get_buffer(m_audioFrame, 0) < 0)
        return E_OUTOFMEMORY;
    // Silence goes in first and the queued sound over its start, so a frame padded to full size
    // ends in silence rather than in stray memory.
    av_samples_set_silence(m_audioFrame->data, 0, m_audioFrame->nb_samples,
                           m_audio->ch_layout.nb_channels, m_audio->sample_fmt);
    if (av_audio_fifo_read(m_audioQueue, reinterpret_cast<void**>(m_audioFrame->data), frames) <
        frames)
        return Failed(error, u"Cannot queue the sound");
    // Timestamps count samples, matching the time base of 1/rate. The count moves on by the full
    // frame, padding included, so after a padded last frame it can lie beyond the limit.
    m_audioFrame->pts = m_audioPts;
    m_audioPts += m_audioFrame->nb_samples;
    return Encode(m_audio, m_audioStream, m_audioFrame, error);
}

// Each call takes out all the packets that are ready, so the encoder has room for the next frame.
// Video and sound use separate packets, and the encoding itself runs outside the lock, so the two
// threads only wait for each other while writing.
HRESULT MediaWriter::Encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame,
                            std::u16string& error) {
    const int sent = avcodec_send_frame(encoder, frame);
    if (sent < 0)
        return Failed(error, u"Encoding failed" + EncoderText(encoder->codec->name), sent);
    AVPacket* packet = encoder == m_video ? m_videoPacket : m_audioPacket;
    for (;;) {
        const int received = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder wants more input before it gives another packet; EOF means that
        // a drain, started by a null frame, is complete. Neither is a failure.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return S_OK;
        if (received < 0)
            return Failed(error, u"Encoding failed" + EncoderText(encoder->codec->name), received);
        // From encoder ticks to the stream's: at 25 frames a second, if the muxer chose 1/12800,
        // frame 3 gets the timestamp 1536.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        std::lock_guard muxing(m_muxing);
        // The muxer takes over the packet's data and leaves the packet blank, ready for the next
        // round. It may hold packets back to interleave the two streams by time.
        const int written = av_interleaved_write_frame(m_format, packet);
        // File output is buffered, so a failed write can show in pb->error although the call
        // itself succeeded.
        if (written < 0 || (m_format->pb && m_format->pb->error < 0))
            return Failed(error, u"Cannot write \"" + Widen(m_path) + u"\"",
                          written < 0 ? written : m_format->pb->error);
    }
}

HRESULT MediaWriter::Finish(std::int64_t audioFrames, std::u16string& error) {
    HRESULT hr = S_OK;
    if (m_audio) {
        // A lower limit set earlier still holds. Sound already encoded beyond the new limit stays;
        // only what is still queued can be cut.
        m_audioLimit = std::min(m_audioLimit, audioFrames);
        hr = WriteSilence(m_audioLimit - m_audioFrames, error);
        // Sends the tail that made no whole frame. With a frame size of 1024, a limit of 2500 and
        // 2048 already encoded, 452 are owed: they go as a short frame, or as 1024 with silence
        // behind them, and either way the loop ends.
        while (SUCCEEDED(hr) && m_audioPts < m_audioLimit && av_audio_fifo_size(m_audioQueue) > 0) {
            const auto owed = std::min<std::int64_t>(m_audioLimit - m_audioPts, m_audioFrameSize);
            hr = EncodeAudioFrame(
                INT(std::min<std::int64_t>(owed, av_audio_fifo_size(m_audioQueue))), error);
        }
        if (SUCCEEDED(hr)) hr = Encode(m_audio, m_audioStream, nullptr, error);
    }
    if (SUCCEEDED(hr) && m_video) hr = Encode(m_video, m_videoStream, nullptr, error);
    // The trailer needs both encoders drained, as their last packets belong in front of it. After
    // any failure it is skipped.
    if (SUCCEEDED(hr)) {
        const int written = av_write_trailer(m_format);
        if (written < 0) hr = Failed(error, u"Cannot write \"" + Widen(m_path) + u"\"", written);
    }
    // Closed here and not left to Close, because the last buffered bytes are written now and a
    // failure, such as a full disk, must reach the caller. The flag is cleared first so that Close
    // does not close the file again.
    if (SUCCEEDED(hr) && m_fileOpen) {
        m_fileOpen = false;
        const int closed = avio_closep(&m_format->pb);
        if (closed < 0) hr = Failed(error, u"Cannot write \"" + Widen(m_path) + u"\"", closed);
    }
    Close();
    return hr;
}

// May run at any stage and more than once, as Finish and the destructor both call it: each pointer
// is null after its release, and the free functions accept null. The file goes before m_format,
// which holds its handle; the streams belong to m_format and go with it.
void MediaWriter::Close() {
    if (m_fileOpen) avio_closep(&m_format->pb);
    m_fileOpen = false;
    avformat_free_context(m_format);
    m_format = nullptr;
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    av_packet_free(&m_videoPacket);
    av_packet_free(&m_audioPacket);
    av_frame_free(&m_audioFrame);
    av_buffer_pool_uninit(&m_videoFrames);  // freed once the frames still out come back
    if (m_audioQueue) av_audio_fifo_free(m_audioQueue);
    m_audioQueue = nullptr;
    swr_free(&m_resampler);
}
