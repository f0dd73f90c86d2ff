// Decoding speed of Avkit's video stream beside FFmpeg's own decoder on the same file: a
// 10-second 1080p H.264 clip made at start-up, read whole through IMediaStream (planar samples,
// as every consumer takes them) and through a bare avcodec loop that drops each frame (FFmpeg
// decoding to a null sink, with the same frame threads). Goal: the stream at 0.8 of FFmpeg's rate
// or better.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "FileResource.h"
#include "TestMedia.h"
#include "avkit/Avkit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kFrames = 250;  // 10 s at 25 frames per second

// The clip, made once per run and removed at exit.
class BenchClip {
public:
    BenchClip()
        : m_path(std::filesystem::temp_directory_path() /
                 ("quellary-avkit-bench-" + std::to_string(getpid()) + ".mp4")) {
        testmedia::VideoSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.frames = kFrames;
        spec.keyFrameInterval = 50;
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

void StreamDecode(benchmark::State& state) {
    if (!Clip().Error().empty()) return state.SkipWithError(Clip().Error().c_str());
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
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void FfmpegDecode(benchmark::State& state) {
    if (!Clip().Error().empty()) return state.SkipWithError(Clip().Error().c_str());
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
        decoder->thread_count = 0;
        decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        avcodec_open2(decoder, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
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
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(FfmpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(StreamDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
