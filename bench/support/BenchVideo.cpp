/*
 * Paints frames of a panning, noisy scene for encoding, and decodes a file's video with FFmpeg
 * alone. The constructor does the costly work once, turning a wide photo into luma and filling a
 * noise table, so that Paint only copies a window of it and adds noise. Both forms of
 * DecodeEveryFrame run one loop that hands over each frame as it comes out.
 */
#include "BenchVideo.h"

#include <benchmark/benchmark.h>

#include <random>

#include "BenchSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace bench {

// The photo is widened by the whole pan: 1920 pixels, 100 frames and 2 pixels a frame give 2120,
// and the last frame shows columns 198 to 2117.
PanningScene::PanningScene(int width, int height, int frames, int panPerFrame)
    : m_width(width + panPerFrame * frames),
      m_panPerFrame(panPerFrame),
      m_luma(std::size_t(m_width) * height) {
    const OwnedPicture photo = CameraLikePhoto(m_width, height, 3);
    for (int y = 0; y < height; ++y) {
        // Rows bottom-up in the picture, top-down in the frame.
        const BYTE* row =
            PixBits(photo.get()) + std::size_t(PixStride(photo.get())) * (height - 1 - y);
        for (int x = 0; x < m_width; ++x) {
            const BYTE* pixel = row + 4 * x;
            // Integer RGB to video-range luma: black gives 16, and white gives (220 x 255 + 128)
            // >> 8 = 219, plus 16, so 235.
            m_luma[std::size_t(y) * m_width + x] = static_cast<std::uint8_t>(
                ((66 * pixel[2] + 129 * pixel[1] + 25 * pixel[0] + 128) >> 8) + 16);
        }
    }
    std::mt19937 random(5);
    std::uniform_int_distribution<int> grain(-6, 6);
    m_noise.resize(1 << 16);
    for (std::int8_t& value : m_noise) value = static_cast<std::int8_t>(grain(random));
}

void PanningScene::Paint(int index, std::uint8_t* luma, int stride, int width, int height) const {
    // Each frame starts elsewhere in the noise table, so the grain does not move along with the
    // scene or stand still.
    std::size_t next = std::size_t(index) * 7919;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* scene =
            m_luma.data() + std::size_t(y) * m_width + index * m_panPerFrame;
        std::uint8_t* row = luma + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const int level = scene[x] + m_noise[next++ & 0xFFFF];
            row[x] = static_cast<std::uint8_t>(level < 16 ? 16 : level > 235 ? 235 : level);
        }
        next += 4099;
    }
}

std::int64_t DecodeEveryFrame(const std::filesystem::path& file) {
    return DecodeEveryFrame(
        file, [](const AVFrame& frame) { benchmark::DoNotOptimize(frame.data[0][0]); });
}

std::int64_t DecodeEveryFrame(const std::filesystem::path& file,
                              const std::function<void(const AVFrame&)>& take) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return -1;
    const AVCodec* codec = nullptr;
    const int index = avformat_find_stream_info(format, nullptr) < 0
                          ? -1
                          : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) {
        avformat_close_input(&format);
        return -1;
    }
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    decoder->pkt_timebase = format->streams[index]->time_base;
    decoder->thread_count = 0;
    decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::int64_t frames = 0;
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            // The next receive reuses this frame, so `take` has to copy whatever it wants to keep.
            take(*frame);
            ++frames;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        drain();
    }
    // A null packet tells the decoder that the input has ended, which releases the frames it still
    // holds for reordering or in its threads.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return frames;
}

}  // namespace bench
