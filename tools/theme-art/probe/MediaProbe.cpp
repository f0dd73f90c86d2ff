// Reading media files back with FFmpeg's libraries, for the tests.
#include "MediaProbe.h"

#include <algorithm>
#include <cctype>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace themetest {

namespace {

// Owns the open file and closes it on every way out of a function. Closing accepts a null context,
// so an Input that was never opened is fine. Pass it by reference: a copy would close the same
// file twice.
struct Input {
    AVFormatContext* format = nullptr;
    ~Input() { avformat_close_input(&format); }
};

// Owns the codec context and the one frame and packet that are reused throughout decoding.
struct Decoder {
    AVCodecContext* codec = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    ~Decoder() {
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    // Call it once per Decoder, since a second call would lose the first context. After a failure
    // the context, if any, is left for the destructor.
    bool Open(const AVStream* stream) {
        const AVCodec* found = avcodec_find_decoder(stream->codecpar->codec_id);
        codec = avcodec_alloc_context3(found);
        return found && codec && avcodec_parameters_to_context(codec, stream->codecpar) >= 0 &&
               avcodec_open2(codec, found, nullptr) >= 0;
    }
};

// The log level applies to the whole process. If only the stream search fails, the file stays open
// until the Input goes away.
bool OpenInput(Input& input, const fs::path& path) {
    av_log_set_level(AV_LOG_ERROR);
    return avformat_open_input(&input.format, path.c_str(), nullptr, nullptr) >= 0 &&
           avformat_find_stream_info(input.format, nullptr) >= 0;
}

// The file's main stream of a type with its decoder open; -1 when there is none.
int OpenStream(Input& input, Decoder& decoder, const fs::path& path, AVMediaType type) {
    // Uses a file that is already open, as ProbeVideo needs, and opens it otherwise. The result -1
    // also covers an unreadable file or a decoder that will not open.
    if (!input.format && !OpenInput(input, path)) return -1;
    const int index = av_find_best_stream(input.format, type, -1, -1, nullptr, 0);
    return index >= 0 && decoder.Open(input.format->streams[index]) ? index : -1;
}

// Decodes every frame of stream `index`, handing each to `take` until it answers false.
template <class Take>
void DecodeStream(Input& input, int index, Decoder& decoder, Take take) {
    // Shared by the reading loop and drain, so one false from take ends both.
    bool more = true;
    const auto drain = [&] {
        // One packet can give no frame or several, so frames are fetched until the decoder asks
        // for more input. The next fetch reuses the frame, so take must copy what it keeps.
        while (more && avcodec_receive_frame(decoder.codec, decoder.frame) >= 0)
            more = take(decoder.frame);
    };
    while (more && av_read_frame(input.format, decoder.packet) >= 0) {
        if (decoder.packet->stream_index == index &&
            avcodec_send_packet(decoder.codec, decoder.packet) >= 0)
            drain();
        // Each packet read holds a reference, including those of other streams, and must be
        // released before the next read.
        av_packet_unref(decoder.packet);
    }
    // A null packet makes the decoder hand out the frames it still holds back; without it the last
    // ones could be missing.
    if (more && avcodec_send_packet(decoder.codec, nullptr) >= 0) drain();
}

}  // namespace

std::string TestName(const std::string& folder) {
    std::string name;
    // "Summer Holiday" becomes "SummerHoliday". The cast matters because isalnum is undefined for
    // negative char values.
    for (char c : folder)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

DecodedSound DecodeSound(const fs::path& path) {
    DecodedSound sound;
    Input input;
    Decoder decoder;
    const int index = OpenStream(input, decoder, path, AVMEDIA_TYPE_AUDIO);
    if (index < 0) return sound;
    SwrContext* resampler = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Input and output rates are equal, so only the layout and sample format change.
    if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, decoder.codec->sample_rate,
                            &decoder.codec->ch_layout, decoder.codec->sample_fmt,
                            decoder.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        return sound;
    }
    DecodeStream(input, index, decoder, [&](AVFrame* frame) {
        const std::size_t at = sound.samples.size();
        // Makes room for two floats per sample, so 1152 samples need 2304. The pointer is taken
        // after resizing because the data may move.
        sound.samples.resize(at + std::size_t(frame->nb_samples) * 2);
        auto* out = reinterpret_cast<std::uint8_t*>(sound.samples.data() + at);
        const int converted =
            swr_convert(resampler, &out, frame->nb_samples,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        // Trims to what was converted; an error counts as nothing.
        sound.samples.resize(at + std::size_t(std::max(converted, 0)) * 2);
        return true;
    });
    swr_free(&resampler);
    sound.rate = decoder.codec->sample_rate;
    // This is the file's own channel count. The samples are stereo even for a mono file, so divide
    // their number by 2, not by this, to get the length.
    sound.channels = decoder.codec->ch_layout.nb_channels;
    return sound;
}

VideoFacts ProbeVideo(const fs::path& path) {
    VideoFacts facts;
    Input input;
    Decoder decoder;
    if (!OpenInput(input, path)) return facts;
    for (unsigned i = 0; i < input.format->nb_streams; ++i) {
        const AVCodecParameters* parameters = input.format->streams[i]->codecpar;
        const char* name = avcodec_get_name(parameters->codec_id);
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) facts.audioCodec = name;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        facts.videoCodec = name;
        facts.width = parameters->width;
        facts.height = parameters->height;
    }
    // FFmpeg counts this duration in microseconds: 27500000 gives 27.5. An unknown duration is
    // negative and leaves 0.
    if (input.format->duration > 0) facts.seconds = input.format->duration / double(AV_TIME_BASE);
    const int index = OpenStream(input, decoder, path, AVMEDIA_TYPE_VIDEO);
    if (index < 0) return facts;
    // The condition holds for every frame, so the whole stream is decoded and counted.
    DecodeStream(input, index, decoder, [&](AVFrame*) { return ++facts.frames > 0; });
    return facts;
}

std::vector<LumaFrame> DecodeLumaFrames(const fs::path& path, const std::vector<int>& wanted) {
    std::vector<LumaFrame> result(wanted.size());
    Input input;
    Decoder decoder;
    const int index = OpenStream(input, decoder, path, AVMEDIA_TYPE_VIDEO);
    // The empty case must leave before max_element, whose result could not be dereferenced. Frames
    // that are not reached stay empty in the result.
    if (index < 0 || wanted.empty()) return result;
    const int last = *std::max_element(wanted.begin(), wanted.end());
    int frames = 0;
    DecodeStream(input, index, decoder, [&](AVFrame* frame) {
        // Checks every request, so a repeated index is filled each time, in the caller's order.
        for (std::size_t at = 0; at < wanted.size(); ++at) {
            if (wanted[at] != frames) continue;
            LumaFrame& luma = result[at];
            luma.width = frame->width;
            luma.height = frame->height;
            // Copied row by row because a row in memory may be padded beyond the width.
            for (int y = 0; y < frame->height; ++y)
                luma.luma.insert(luma.luma.end(), frame->data[0] + y * frame->linesize[0],
                                 frame->data[0] + y * frame->linesize[0] + frame->width);
        }
        // Compares before counting: with 30 as the highest index, decoding stops right after frame
        // 30.
        return frames++ < last;
    });
    return result;
}

LumaFrame DecodeLumaFrame(const fs::path& path, int wanted) {
    return DecodeLumaFrames(path, {wanted}).front();
}

}  // namespace themetest
