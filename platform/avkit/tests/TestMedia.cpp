/*
 * Makes small media files for tests by driving the FFmpeg encoders and muxers, with synthetic
 * pictures, tones or noise as content. WriteVideo and WriteSound each build one Writer, add the
 * streams, open the file, push the data through and write the trailer. The order matters: streams
 * and their side data come before Open, packets after it, and Finish last, once the encoders are
 * flushed. Errors travel as strings, empty on success, and the Writer's destructor cleans up on an
 * early return. Separately, PaintNumberedFrame stores the frame index as bright and dark cells in
 * the luma, and ReadFrameNumber recovers it from a decoded picture.
 */
#include "TestMedia.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace testmedia {
namespace {

// Ten bits tell apart frames 0 to 1023; index 1024 is painted like index 0.
constexpr int kNumberBits = 10;

struct Cells {
    int width;
    int height;
};

// Painter and reader both take their geometry from here, so they must be given the same picture
// size. A 320 x 240 picture gets cells 32 wide and 30 high; below 64 rows the height stays at 8.
Cells NumberCells(int width, int height) {
    return {width / kNumberBits, std::max(8, height / 8)};
}

std::string Failure(const std::string& step, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return step + ": " + text;
}

// One output file with its encoders; frees everything it made.
class Writer {
public:
    // Also runs after a failure halfway, so members may still be null. The file is closed first,
    // because its handle is reached through m_output, which the next call frees.
    ~Writer() {
        for (AVCodecContext*& codec : m_codecs) avcodec_free_context(&codec);
        if (m_output && !(m_output->oformat->flags & AVFMT_NOFILE)) avio_closep(&m_output->pb);
        avformat_free_context(m_output);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
    }

    // The container is passed by name, so the muxer does not depend on the extension of the path.
    std::string Begin(const std::string& path, const std::string& container) {
        const int result =
            avformat_alloc_output_context2(&m_output, nullptr, container.c_str(), path.c_str());
        if (result < 0) return Failure("output " + container, result);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        return {};
    }

    // Adds a stream with an encoder; `configure` fills the codec context before it is opened.
    std::string AddStream(const std::string& name,
                          const std::function<void(AVCodecContext*)>& configure,
                          AVDictionary** options) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
        if (!encoder) return "no encoder " + name;
        AVStream* stream = avformat_new_stream(m_output, nullptr);
        AVCodecContext* codec = avcodec_alloc_context3(encoder);
        // Stored before it is configured and opened, so that the destructor frees it even when
        // opening fails.
        m_codecs.push_back(codec);
        configure(codec);
        // Must be set before avcodec_open2: such containers keep the codec headers in the file
        // header, and the encoder puts them in its extradata while opening.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int result = avcodec_open2(codec, encoder, options);
        if (result < 0) return Failure("open " + name, result);
        result = avcodec_parameters_from_context(stream->codecpar, codec);
        // Only a request: avformat_write_header may replace it, which is why Encode rescales the
        // times of each packet.
        stream->time_base = codec->time_base;
        m_streams.push_back(stream);
        return result < 0 ? Failure("parameters", result) : std::string();
    }

    // Adds a stream written without an encoder (WritePacket).
    void AddPlainStream(AVMediaType type, AVCodecID id, AVRational timeBase) {
        AVStream* stream = avformat_new_stream(m_output, nullptr);
        stream->codecpar->codec_type = type;
        stream->codecpar->codec_id = id;
        stream->time_base = timeBase;
        m_streams.push_back(stream);
        // The null keeps both lists in step, so one index finds the stream and its codec; freeing
        // a null context does nothing.
        m_codecs.push_back(nullptr);
    }

    // Unlike Encode, this does not rescale: pts and duration must already be in the time base the
    // stream has after Open.
    std::string WritePacket(int index, const std::string& data, int64_t pts, int64_t duration) {
        if (av_new_packet(m_packet, static_cast<int>(data.size())) < 0) return "packet";
        std::copy(data.begin(), data.end(), m_packet->data);
        m_packet->pts = m_packet->dts = pts;
        m_packet->duration = duration;
        m_packet->stream_index = m_streams[index]->index;
        // The call takes over the packet's data and leaves m_packet blank, so the same packet
        // serves the next write.
        const int result = av_interleaved_write_frame(m_output, m_packet);
        return result < 0 ? Failure("write", result) : std::string();
    }

    AVStream* Stream(int index) { return m_streams[index]; }
    AVCodecContext* Codec(int index) { return m_codecs[index]; }
    AVFrame* Frame() { return m_frame; }

    // Writes the header from the streams added so far, so they must all exist by now. Options the
    // muxer recognises are taken out of the dictionary; the caller still frees what is left.
    std::string Open(const std::string& path, AVDictionary** options) {
        int result = 0;
        if (!(m_output->oformat->flags & AVFMT_NOFILE))
            result = avio_open(&m_output->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (result >= 0) result = avformat_write_header(m_output, options);
        return result < 0 ? Failure("header", result) : std::string();
    }

    // Encodes `frame` (null flushes) on stream `index` and writes the packets.
    std::string Encode(int index, AVFrame* frame) {
        int result = avcodec_send_frame(m_codecs[index], frame);
        if (result < 0) return Failure("encode", result);
        // One frame may yield no packet or several. Draining them all here leaves the encoder
        // ready to accept the next frame.
        while ((result = avcodec_receive_packet(m_codecs[index], m_packet)) >= 0) {
            // Video encoders leave the duration open; without it the last frame falls outside
            // the MP4 edit list.
            if (m_packet->duration == 0 && m_codecs[index]->codec_type == AVMEDIA_TYPE_VIDEO)
                m_packet->duration = 1;
            // Goes from encoder to stream units: with bases 1/25 and 1/12800, pts 2 becomes 1024.
            // The duration set above is scaled as well, so it has to be filled in before this
            // line.
            av_packet_rescale_ts(m_packet, m_codecs[index]->time_base, m_streams[index]->time_base);
            m_packet->stream_index = m_streams[index]->index;
            result = av_interleaved_write_frame(m_output, m_packet);
            if (result < 0) return Failure("write", result);
        }
        // EAGAIN means the encoder wants another frame, and EOF that a flush is complete; both are
        // normal ends of the loop.
        return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? std::string()
                                                                  : Failure("packet", result);
    }

    // Call it after every encoder is flushed, since packets still held in an encoder would miss
    // the file.
    std::string Finish() {
        const int result = av_write_trailer(m_output);
        return result < 0 ? Failure("trailer", result) : std::string();
    }

private:
    AVFormatContext* m_output = nullptr;
    std::vector<AVCodecContext*> m_codecs;
    // The streams belong to m_output and are freed with it.
    std::vector<AVStream*> m_streams;
    // Shared by pictures, sound and cover, so each user unreferences it before setting new fields.
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
};

// Tries the formats in order of preference and returns only one that FillSound can write. The
// encoder's list ends with -1; a null list gives AV_SAMPLE_FMT_NONE.
AVSampleFormat ChooseSampleFormat(const AVCodec* encoder) {
    for (AVSampleFormat wanted : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P}) {
        for (const AVSampleFormat* format = encoder->sample_fmts; format && *format != -1; ++format)
            if (*format == wanted) return wanted;
    }
    return AV_SAMPLE_FMT_NONE;
}

// Sample `index` of channel `channel`, in -1..1: a tone, or for the VBR fixture quiet first and
// noise second, so that the bit rate of the start says nothing of the file's length.
float SoundValue(int64_t index, int channel, const SoundSpec& spec, uint32_t& noise) {
    if (spec.variableBitRate) {
        if (index < spec.samples / 2) return 0.0f;
        // The unsigned product wraps, which is well defined. The state moves on with each call, so
        // channels differ and the result depends on the order of the calls.
        noise = noise * 1664525u + 1013904223u;
        // Reading the state as signed and dividing by 2^31 gives -1 to 1, then 0.8 limits the
        // peak.
        return static_cast<float>(static_cast<int32_t>(noise) / 2147483648.0) * 0.8f;
    }
    // Channel 0 sounds at 440 Hz and channel 1 at 880 Hz, so swapped or mixed channels can be told
    // apart.
    const double frequency = 440.0 * (channel + 1);
    return static_cast<float>(0.5 * std::sin(2 * M_PI * frequency * index / spec.rate));
}

// `first` is the position of the frame in the whole sound, which keeps the tone's phase continuous
// from frame to frame.
void FillSound(AVFrame* frame, int64_t first, const SoundSpec& spec, uint32_t& noise) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    for (int i = 0; i < frame->nb_samples; ++i) {
        for (int channel = 0; channel < spec.channels; ++channel) {
            const float value = SoundValue(first + i, channel, spec, noise);
            // Values stay within 0.8 of full scale, so the result fits 16 bits; 0.5 becomes 16384.
            const auto whole = static_cast<int16_t>(std::lround(value * 32767.0f));
            // Planar formats have one buffer per channel. The interleaved one uses only data[0]:
            // in stereo, sample 3 of channel 1 lands at 3 * 2 + 1 = 7.
            if (format == AV_SAMPLE_FMT_FLTP)
                reinterpret_cast<float*>(frame->data[channel])[i] = value;
            else if (format == AV_SAMPLE_FMT_S16P)
                reinterpret_cast<int16_t*>(frame->data[channel])[i] = whole;
            else
                reinterpret_cast<int16_t*>(frame->data[0])[i * spec.channels + channel] = whole;
        }
    }
}

std::string AddSoundStream(Writer& writer, const SoundSpec& spec) {
    // Looked up here as well as in AddStream, because the sample format has to be chosen from this
    // encoder's list.
    const AVCodec* encoder = avcodec_find_encoder_by_name(spec.codec.c_str());
    if (!encoder) return "no encoder " + spec.codec;
    return writer.AddStream(
        spec.codec,
        [&](AVCodecContext* codec) {
            codec->sample_fmt = ChooseSampleFormat(encoder);
            codec->sample_rate = spec.rate;
            av_channel_layout_default(&codec->ch_layout, spec.channels);
            // One tick is one sample, so EncodeSound can use the sample position as pts.
            codec->time_base = {1, spec.rate};
            if (spec.variableBitRate) {
                // Encodes at a constant quality instead of a bit rate, so silence and noise take
                // very different numbers of bytes.
                codec->flags |= AV_CODEC_FLAG_QSCALE;
                codec->global_quality = FF_QP2LAMBDA * 4;
            } else if (spec.codec != "pcm_s16le") {
                codec->bit_rate = 128000;
            }
        },
        nullptr);
}

std::string EncodeSound(Writer& writer, int index, const SoundSpec& spec) {
    AVCodecContext* codec = writer.Codec(index);
    // Encoders that accept any frame length, such as PCM, report 0 here.
    const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
    AVFrame* frame = writer.Frame();
    // A fixed seed makes the noise the same on each run.
    uint32_t noise = 12345;
    for (int64_t first = 0; first < spec.samples; first += frameSize) {
        av_frame_unref(frame);
        frame->format = codec->sample_fmt;
        frame->sample_rate = spec.rate;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        // The last frame may be short: 2500 samples in frames of 1024 give 1024, 1024 and 452.
        frame->nb_samples = static_cast<int>(std::min<int64_t>(frameSize, spec.samples - first));
        if (av_frame_get_buffer(frame, 0) < 0) return "sound buffer";
        FillSound(frame, first, spec, noise);
        frame->pts = first;
        std::string error = writer.Encode(index, frame);
        if (!error.empty()) return error;
    }
    // The flush brings out the packets the encoder still holds.
    return writer.Encode(index, nullptr);
}

// A 16 x 16 orange square, written before the sound as tag pictures must be.
std::string EncodeCover(Writer& writer, int index) {
    AVFrame* frame = writer.Frame();
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = frame->height = 16;
    if (av_frame_get_buffer(frame, 0) < 0) return "picture buffer";
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Rows are linesize bytes apart, which may exceed the 48 bytes of pixels because of
            // alignment.
            uint8_t* pixel = frame->data[0] + y * frame->linesize[0] + 3 * x;
            pixel[0] = 255;
            pixel[1] = 128;
            pixel[2] = 0;
        }
    frame->pts = 0;
    std::string error = writer.Encode(index, frame);
    return error.empty() ? writer.Encode(index, nullptr) : error;
}

}  // namespace

// The leftmost cell holds the highest bit: index 5 lights cells 7 and 9. Below the cells runs a
// diagonal pattern of values 64 to 191 that shifts with each frame.
void PaintNumberedFrame(int index, uint8_t* luma, int stride, int width, int height) {
    const Cells cells = NumberCells(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = luma + y * stride;
        if (y < cells.height) {
            for (int x = 0; x < width; ++x) {
                // Columns left over by the division join the last cell: at width 176 the cells are
                // 17 wide, and columns 170 to 175 still count as cell 9. The inner max avoids
                // dividing by zero below ten columns.
                const int bit = std::min(x / std::max(cells.width, 1), kNumberBits - 1);
                row[x] = (index >> (kNumberBits - 1 - bit)) & 1 ? 235 : 16;
            }
        } else {
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<uint8_t>(64 + (x + y + 3 * index) % 128);
        }
    }
}

// Samples the centre of each cell, away from edges that compression blurs. Row 4 is the highest it
// can read, so the plane needs at least five rows.
int ReadFrameNumber(const uint8_t* luma, int stride, int width, int height) {
    const Cells cells = NumberCells(width, height);
    int number = 0;
    for (int bit = 0; bit < kNumberBits; ++bit) {
        const int value = luma[(cells.height / 2) * stride + bit * cells.width + cells.width / 2];
        // Painted values are 16 and 235; anything from 91 to 169 is too far from both, so the
        // whole number is given up as -1.
        if (value > 90 && value < 170) return -1;
        number = number * 2 + (value >= 170 ? 1 : 0);
    }
    return number;
}

std::string WriteVideo(const std::string& path, const VideoSpec& spec) {
    // The log level is global to the process, so it stays in force after this function returns.
    av_log_set_level(AV_LOG_ERROR);
    Writer writer;
    std::string error = writer.Begin(path, spec.container);
    if (!error.empty()) return error;
    error = writer.AddStream(
        spec.codec,
        [&](AVCodecContext* codec) {
            codec->width = spec.width;
            codec->height = spec.height;
            // One tick is one frame, so the frame index serves as pts and a duration of 1 means
            // one picture.
            codec->time_base = {1, spec.framesPerSecond};
            codec->framerate = {spec.framesPerSecond, 1};
            codec->pix_fmt = AV_PIX_FMT_YUV420P;
            codec->gop_size = spec.keyFrameInterval;
            // With B-frames the encoder holds pictures back and emits packets out of display
            // order, so the flush after the loop is needed to get the last ones.
            codec->max_b_frames = 2;
            if (spec.codec == "mpeg2video") codec->bit_rate = 2000000;
            if (spec.codec == "libx264")
                av_opt_set(codec->priv_data, "preset", spec.preset.c_str(), 0);
        },
        nullptr);
    if (!error.empty()) return error;
    // The matrix has to be attached before Open, as the header is where the muxer records it.
    if (spec.displayRotation != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(
            writer.Stream(0), AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        if (!matrix) return "display matrix";
        av_display_rotation_set(matrix, spec.displayRotation);  // clockwise, as a phone marks it
    }
    SoundSpec sound;
    sound.codec = spec.container == "mpeg" ? "mp2" : "aac";
    sound.rate = 48000;
    // Makes the sound as long as the pictures: 250 frames at 25 per second give 480000 samples.
    // The product is taken in 64 bits because 32 would overflow beyond 44739 frames.
    sound.samples = static_cast<int>(int64_t{spec.frames} * sound.rate / spec.framesPerSecond);
    if (spec.withSound && !(error = AddSoundStream(writer, sound)).empty()) return error;
    // Streams are numbered in the order they are added: video 0, then sound if wanted, then
    // subtitles.
    const int subtitles = spec.withSound ? 2 : 1;
    if (!spec.subtitleLanguage.empty()) {
        writer.AddPlainStream(AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_SUBRIP, {1, 1000});
        av_dict_set(&writer.Stream(subtitles)->metadata, "language", spec.subtitleLanguage.c_str(),
                    0);
    }
    AVDictionary* options = nullptr;
    // Has the MP4 muxer move its index ahead of the media data when the trailer is written.
    if (spec.indexFirst) av_dict_set(&options, "movflags", "+faststart", 0);
    error = writer.Open(path, &options);
    // Freed before the error check, so that both outcomes release it.
    av_dict_free(&options);
    if (!error.empty()) return error;
    if (!spec.subtitleLanguage.empty() &&
        !(error = writer.WritePacket(subtitles, "Hello", 0, 1000)).empty())
        return error;

    AVCodecContext* codec = writer.Codec(0);
    AVFrame* frame = writer.Frame();
    const Painter paint = spec.paint ? spec.paint : PaintNumberedFrame;
    for (int index = 0; index < spec.frames; ++index) {
        av_frame_unref(frame);
        frame->format = codec->pix_fmt;
        frame->width = spec.width;
        frame->height = spec.height;
        if (av_frame_get_buffer(frame, 0) < 0) return "picture buffer";
        paint(index, frame->data[0], frame->linesize[0], spec.width, spec.height);
        // The painter receives only the luma; 128 in both chroma planes means no colour. Chroma
        // sizes round up, so a width of 175 has 88 chroma columns.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < (spec.height + 1) / 2; ++y)
                std::fill_n(frame->data[plane] + y * frame->linesize[plane], (spec.width + 1) / 2,
                            128);
        frame->pts = index;
        if (!(error = writer.Encode(0, frame)).empty()) return error;
    }
    if (!(error = writer.Encode(0, nullptr)).empty()) return error;
    // Sound follows only after all pictures are encoded; putting packets in time order is left to
    // av_interleaved_write_frame.
    if (spec.withSound && !(error = EncodeSound(writer, 1, sound)).empty()) return error;
    return writer.Finish();
}

std::string WriteSound(const std::string& path, const SoundSpec& spec) {
    av_log_set_level(AV_LOG_ERROR);
    Writer writer;
    std::string error = writer.Begin(path, spec.container);
    if (!error.empty()) return error;
    // Added first, so the sound is stream 0 and the cover, if any, stream 1.
    if (!(error = AddSoundStream(writer, spec)).empty()) return error;
    if (spec.coverPicture) {
        error = writer.AddStream(
            "png",
            [](AVCodecContext* codec) {
                codec->width = codec->height = 16;
                codec->pix_fmt = AV_PIX_FMT_RGB24;
                codec->time_base = {1, 25};
            },
            nullptr);
        if (!error.empty()) return error;
        // Set before Open, so the muxer sees a tag picture and not a video track when it writes
        // the header.
        writer.Stream(1)->disposition |= AV_DISPOSITION_ATTACHED_PIC;
    }
    AVDictionary* options = nullptr;
    // Leaves out the Xing header, which would otherwise tell a reader the number of frames, and so
    // the length.
    if (!spec.lengthHeader) av_dict_set(&options, "write_xing", "0", 0);
    error = writer.Open(path, &options);
    av_dict_free(&options);
    if (!error.empty()) return error;
    if (spec.coverPicture && !(error = EncodeCover(writer, 1)).empty()) return error;
    if (!(error = EncodeSound(writer, 0, spec)).empty()) return error;
    return writer.Finish();
}

}  // namespace testmedia
