/*
 * Encodes a stereo sound or a run of painted frames and writes the result to a media file. Output
 * carries the state of one file and needs its calls in order: Begin, AddStream, Open, Encode for
 * each frame, Encode with null to drain, then Finish. Each step answers an empty string or an
 * error text, and the two writers at the end pass over the remaining steps once one has failed.
 * Cleanup rests on destructors, so an early return still frees the encoders and closes the file.
 */
#include "MediaWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace themeart {

namespace {

std::string Failure(const std::string& step, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return step + ": " + text;
}

// One output file and its encoders, freed when it goes.
class Output {
public:
    ~Output() {
        // The streams in m_streams belong to m_format and go with it, so only the encoders are
        // freed one by one.
        for (AVCodecContext*& codec : m_codecs) avcodec_free_context(&codec);
        // The file handle is a field of m_format, so it has to be closed before the context is
        // freed. Begin may have failed and left m_format null, hence the check.
        if (m_format && m_format->pb) avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        av_packet_free(&m_packet);
    }

    std::string Begin(const std::filesystem::path& path, const char* muxer) {
        const int result = avformat_alloc_output_context2(&m_format, nullptr, muxer, path.c_str());
        if (result < 0) return Failure("output", result);
        // Has to be set before Open writes the header.
        m_format->flags |= AVFMT_FLAG_BITEXACT;
        m_packet = av_packet_alloc();
        return m_packet ? std::string() : "packet";
    }

    // A stream with an encoder that `configure` sets up; answers its index through `index`.
    std::string AddStream(const char* encoderName,
                          const std::function<void(AVCodecContext*, const AVCodec*)>& configure) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
        if (!encoder) return std::string("no encoder ") + encoderName;
        AVStream* stream = avformat_new_stream(m_format, nullptr);
        AVCodecContext* codec = avcodec_alloc_context3(encoder);
        if (!stream || !codec) return "stream";
        // Stored before the encoder is opened, so that the destructor frees it even if opening
        // fails. Both vectors grow together: an index is the order of the AddStream calls,
        // starting at 0.
        m_codecs.push_back(codec);
        m_streams.push_back(stream);
        configure(codec, encoder);
        codec->flags |= AV_CODEC_FLAG_BITEXACT;
        // Some containers keep the codec's setup data in the file header instead of in the
        // packets. The encoder must know this before it is opened.
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int result = avcodec_open2(codec, encoder, nullptr);
        // Copied only after opening, because the encoder fills in values such as its setup data
        // while it opens.
        if (result >= 0) result = avcodec_parameters_from_context(stream->codecpar, codec);
        // Only a wish: writing the header may replace it with a time base the container prefers,
        // which is why Encode rescales each packet.
        stream->time_base = codec->time_base;
        return result < 0 ? Failure(std::string("open ") + encoderName, result) : std::string();
    }

    std::string Open(const std::filesystem::path& path) {
        int result = avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (result >= 0) result = avformat_write_header(m_format, nullptr);
        return result < 0 ? Failure("header", result) : std::string();
    }

    AVCodecContext* Codec(int index) { return m_codecs[index]; }

    // Encodes a frame (null: drains the encoder) and writes what comes out.
    std::string Encode(int index, AVFrame* frame) {
        AVCodecContext* codec = m_codecs[index];
        int result = avcodec_send_frame(codec, frame);
        if (result < 0) return Failure("encode", result);
        // Encoders may hold frames back, so one frame can yield no packet, one or several.
        while ((result = avcodec_receive_packet(codec, m_packet)) >= 0) {
            // From the encoder's ticks to the stream's: with bases of 1/25 and 1/1000, a time of 3
            // becomes 120.
            av_packet_rescale_ts(m_packet, codec->time_base, m_streams[index]->time_base);
            m_packet->stream_index = m_streams[index]->index;
            // Takes over the packet's data and leaves m_packet blank, ready for the next round.
            result = av_interleaved_write_frame(m_format, m_packet);
            if (result < 0) return Failure("write", result);
        }
        // EAGAIN means the encoder wants another frame and EOF that it is fully drained; both are
        // the normal ways out of the loop.
        return result == AVERROR(EAGAIN) || result == AVERROR_EOF ? std::string()
                                                                  : Failure("packet", result);
    }

    std::string Finish() {
        // Also flushes packets still queued for interleaving, so each encoder must be drained
        // first. The file itself is closed by the destructor.
        const int result = av_write_trailer(m_format);
        return result < 0 ? Failure("trailer", result) : std::string();
    }

private:
    AVFormatContext* m_format = nullptr;
    std::vector<AVCodecContext*> m_codecs;
    std::vector<AVStream*> m_streams;
    AVPacket* m_packet = nullptr;
};

// Owns one frame that the encoding loops reuse, and frees it on every way out of them.
struct FrameHolder {
    AVFrame* frame = av_frame_alloc();
    ~FrameHolder() { av_frame_free(&frame); }
};

std::string AddSound(Output& output, const char* encoder, int bitRate) {
    return output.AddStream(encoder, [bitRate](AVCodecContext* codec, const AVCodec*) {
        // Planar floats: each channel has a plane of its own, which is what EncodeSound fills as
        // data[0] and data[1].
        codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec->sample_rate = kMusicRate;
        av_channel_layout_default(&codec->ch_layout, 2);
        // One tick per sample, so a frame's time is simply the index of its first sample.
        codec->time_base = {1, kMusicRate};
        codec->bit_rate = bitRate;
    });
}

// Encodes the sound's first `samples` samples on stream `index`.
std::string EncodeSound(Output& output, int index, const Sound& sound, std::size_t samples) {
    AVCodecContext* codec = output.Codec(index);
    // A frame size of 0 means the encoder takes any length; otherwise every frame but the last
    // must have exactly this many samples.
    const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
    FrameHolder holder;
    // Bounded by the left channel alone, so the right one must be at least as long.
    samples = std::min(samples, sound.left.size());
    for (std::size_t first = 0; first < samples; first += frameSize) {
        AVFrame* frame = holder.frame;
        // Lets go of the previous buffer, which the encoder may still be holding, and resets the
        // fields. They are therefore set again on each round, before the new buffer is sized from
        // them.
        av_frame_unref(frame);
        frame->format = codec->sample_fmt;
        frame->sample_rate = kMusicRate;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        // The last frame may be short: 3000 samples in frames of 1152 go out as 1152, 1152 and
        // 696.
        frame->nb_samples = static_cast<int>(std::min<std::size_t>(frameSize, samples - first));
        if (av_frame_get_buffer(frame, 0) < 0) return "sound buffer";
        std::copy_n(sound.left.data() + first, frame->nb_samples,
                    reinterpret_cast<float*>(frame->data[0]));
        std::copy_n(sound.right.data() + first, frame->nb_samples,
                    reinterpret_cast<float*>(frame->data[1]));
        frame->pts = static_cast<int64_t>(first);
        const std::string error = output.Encode(index, frame);
        if (!error.empty()) return error;
    }
    return output.Encode(index, nullptr);
}

std::uint8_t Level(double value) {
    // Rounds to nearest; the top value of 255.5 still truncates to 255.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0) + 0.5);
}

// The canvas as 4:2:0 video levels (ITU-R BT.601, limited range).
void ToYuv(const Canvas& canvas, AVFrame* frame) {
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            // Black gives 16 and white 16 + 65.481 + 128.553 + 24.966 = 235. Rows are found
            // through linesize, as they may be padded beyond the width.
            const Colour& c = canvas.At(x, y);
            frame->data[0][y * frame->linesize[0] + x] =
                Level(16 + 65.481 * c.r + 128.553 * c.g + 24.966 * c.b);
        }
    // One pair of colour values serves a block of 2 x 2 pixels, taken from their mean. Width and
    // height must be even for the blocks to cover the picture. The weights in each formula add up
    // to 0, so any grey gives 128.
    for (int y = 0; y < canvas.Height() / 2; ++y)
        for (int x = 0; x < canvas.Width() / 2; ++x) {
            Colour sum;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const Colour& c = canvas.At(2 * x + dx, 2 * y + dy);
                    sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4};
                }
            frame->data[1][y * frame->linesize[1] + x] =
                Level(128 - 37.797 * sum.r - 74.203 * sum.g + 112.0 * sum.b);
            frame->data[2][y * frame->linesize[2] + x] =
                Level(128 + 112.0 * sum.r - 93.786 * sum.g - 18.214 * sum.b);
        }
}

}  // namespace

std::string WriteMp3(const std::filesystem::path& path, const Sound& sound) {
    // Applies to the whole process, not just to this file.
    av_log_set_level(AV_LOG_ERROR);
    Output output;
    std::string error = output.Begin(path, "mp3");
    if (error.empty()) error = AddSound(output, "libmp3lame", 160000);
    if (error.empty()) error = output.Open(path);
    if (error.empty()) error = EncodeSound(output, 0, sound, sound.left.size());
    return error.empty() ? output.Finish() : error;
}

std::string WriteWmv(const std::filesystem::path& path, const VideoSpec& spec) {
    av_log_set_level(AV_LOG_ERROR);
    Output output;
    std::string error = output.Begin(path, "asf");
    if (!error.empty()) return error;
    error = output.AddStream("wmv2", [&](AVCodecContext* codec, const AVCodec*) {
        codec->width = spec.width;
        codec->height = spec.height;
        codec->time_base = {1, spec.framesPerSecond};
        codec->framerate = {spec.framesPerSecond, 1};
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->gop_size = spec.framesPerSecond;
        // An eighth of a bit per pixel: 640 x 360 at 25 frames a second gives 720000 bits a
        // second. Starting from int64_t keeps the product from overflowing an int.
        codec->bit_rate = int64_t{spec.width} * spec.height * spec.framesPerSecond / 8;
    });
    if (error.empty()) error = output.Open(path);
    FrameHolder holder;
    for (int index = 0; error.empty() && index < spec.frames; ++index) {
        AVFrame* frame = holder.frame;
        av_frame_unref(frame);
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = spec.width;
        frame->height = spec.height;
        if (av_frame_get_buffer(frame, 0) < 0) return "picture buffer";
        // ToYuv goes by the canvas's size while the buffer has the spec's, so paint must return
        // exactly width x height.
        ToYuv(spec.paint(index), frame);
        frame->pts = index;
        error = output.Encode(0, frame);
    }
    // Fetches the frames the encoder still holds; without this the end of the video could be
    // missing.
    if (error.empty()) error = output.Encode(0, nullptr);
    return error.empty() ? output.Finish() : error;
}

}  // namespace themeart
