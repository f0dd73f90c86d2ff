// Decoding a whole 1080p H.264 clip: Avkit's video stream (IMediaStream, planar samples as every
// consumer takes them) beside FFmpeg's libavcodec called directly on the same file. Both sides do
// the same work per iteration: open the file and read its stream information, open the decoder
// with the same threads (one per core: one when pinned), decode every frame and look at its
// first byte. Goal: the stream at 0.8 of FFmpeg's rate or better (1.25 times its time).
//
// The clip is what a camera films: a detailed scene panning slowly with fresh sensor noise in
// every frame, made once per run (its detail and noise decide the decoder's work) and removed at
// exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "FileResource.h"
#include "TestMedia.h"
#include "avkit/Avkit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kFramesPerSecond = 25;
constexpr int kFrames = 250;     // 10 s
constexpr int kPanPerFrame = 2;  // pixels the scene moves by from one frame to the next
constexpr double kGoalRatio = 1.25;

// The luma of a camera-like photo wide enough for the whole pan, and noise to lay over it.
class PanningScene {
public:
    PanningScene()
        : m_width(kWidth + kPanPerFrame * kFrames), m_luma(std::size_t(m_width) * kHeight) {
        const OwnedPicture photo = bench::CameraLikePhoto(m_width, kHeight, 3);
        for (int y = 0; y < kHeight; ++y) {
            // Rows bottom-up in the picture, top-down in the frame.
            const BYTE* row =
                PixBits(photo.get()) + std::size_t(PixStride(photo.get())) * (kHeight - 1 - y);
            for (int x = 0; x < m_width; ++x) {
                const BYTE* pixel = row + 4 * x;
                m_luma[std::size_t(y) * m_width + x] = static_cast<uint8_t>(
                    ((66 * pixel[2] + 129 * pixel[1] + 25 * pixel[0] + 128) >> 8) + 16);
            }
        }
        std::mt19937 random(5);
        std::uniform_int_distribution<int> grain(-6, 6);
        m_noise.resize(1 << 16);
        for (int8_t& value : m_noise) value = static_cast<int8_t>(grain(random));
    }

    void Paint(int index, uint8_t* luma, int stride, int width, int height) const {
        std::size_t next = std::size_t(index) * 7919;
        for (int y = 0; y < height; ++y) {
            const uint8_t* scene = m_luma.data() + std::size_t(y) * m_width + index * kPanPerFrame;
            uint8_t* row = luma + std::size_t(y) * stride;
            for (int x = 0; x < width; ++x) {
                const int level = scene[x] + m_noise[next++ & 0xFFFF];
                row[x] = static_cast<uint8_t>(level < 16 ? 16 : level > 235 ? 235 : level);
            }
            next += 4099;
        }
    }

private:
    int m_width;
    std::vector<uint8_t> m_luma;
    std::vector<int8_t> m_noise;
};

class BenchClip {
public:
    BenchClip()
        : m_path(std::filesystem::temp_directory_path() /
                 ("quellary-avkit-bench-" + std::to_string(getpid()) + ".mp4")) {
        const PanningScene scene;
        testmedia::VideoSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.framesPerSecond = kFramesPerSecond;
        spec.frames = kFrames;
        spec.keyFrameInterval = 50;
        spec.paint = [&scene](int index, uint8_t* luma, int stride, int width, int height) {
            scene.Paint(index, luma, stride, width, height);
        };
        m_error = testmedia::WriteVideo(m_path.string(), spec);
    }
    ~BenchClip() { std::filesystem::remove(m_path); }
    const std::filesystem::path& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }

private:
    std::filesystem::path m_path;
    std::string m_error;
};

const BenchClip& Clip() {
    static BenchClip clip;
    return clip;
}

// Frames decoded per second, and the clip's bit rate (a camera films 1080p at about 10 to 20).
void Report(benchmark::State& state, int64_t frames) {
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    std::error_code error;
    const double bytes = double(std::filesystem::file_size(Clip().Path(), error));
    state.counters["clip_Mbps"] = bytes * 8 * kFramesPerSecond / kFrames / 1e6;
}

void StreamDecode(benchmark::State& state) {
    if (!Clip().Error().empty()) return state.SkipWithError(Clip().Error().c_str());
    bench::GoalRatio(state, kGoalRatio);
    IMediaStreamFactory* factory = nullptr;
    CreateMediaStreamFactoryInstance(&factory);
    testmedia::FileResource resource(Clip().Path());
    int64_t frames = 0;
    for (auto _ : state) {
        IMediaStream* video = nullptr;
        if (FAILED(factory->CreateStream(&resource, nullptr, &video)) || !video)
            return state.SkipWithError("no stream");
        for (const MediaSample* sample = video->GetSample(); sample; sample = video->GetSample()) {
            benchmark::DoNotOptimize(sample->planar.y[0]);
            ++frames;
            if (!video->Next()) break;
        }
        video->Release();
    }
    factory->Release();
    Report(state, frames);
}

// The decoding loop of FFmpeg's own examples: read packets, send those of the video stream,
// receive every frame, then drain the decoder.
void LibavcodecDecode(benchmark::State& state) {
    if (!Clip().Error().empty()) return state.SkipWithError(Clip().Error().c_str());
    bench::Anchor(state, "libavcodec");
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t frames = 0;
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, Clip().Path().c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
            return state.SkipWithError("cannot open");
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
        decoder->pkt_timebase = format->streams[index]->time_base;
        decoder->thread_count = 0;
        decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        avcodec_open2(decoder, codec, nullptr);
        const auto drain = [&] {
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                benchmark::DoNotOptimize(frame->data[0][0]);
                ++frames;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            drain();
        }
        avcodec_send_packet(decoder, nullptr);
        drain();
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    Report(state, frames);
}

BENCHMARK(StreamDecode)->Name("DecodeVideo1080p/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LibavcodecDecode)->Name("DecodeVideo1080p/anchor")->Unit(benchmark::kMillisecond);

}  // namespace
