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
#include <string>

#include "BenchSupport.h"
#include "BenchVideo.h"
#include "FileResource.h"
#include "TestMedia.h"
#include "avkit/Avkit.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kFramesPerSecond = 25;
constexpr int kFrames = 250;     // 10 s
constexpr int kPanPerFrame = 2;  // pixels the scene moves by from one frame to the next
constexpr double kGoalRatio = 1.25;

class BenchClip {
public:
    BenchClip()
        : m_path(std::filesystem::temp_directory_path() /
                 ("quellary-avkit-bench-" + std::to_string(getpid()) + ".mp4")) {
        const bench::PanningScene scene(kWidth, kHeight, kFrames, kPanPerFrame);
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

// FFmpeg's own decoding loop, reopening the file at every pass as the stream does.
void LibavcodecDecode(benchmark::State& state) {
    if (!Clip().Error().empty()) return state.SkipWithError(Clip().Error().c_str());
    bench::Anchor(state, "libavcodec");
    int64_t frames = 0;
    for (auto _ : state) {
        const int64_t decoded = bench::DecodeEveryFrame(Clip().Path());
        if (decoded < 0) return state.SkipWithError("cannot open");
        frames += decoded;
    }
    Report(state, frames);
}

BENCHMARK(StreamDecode)
    ->Name("DecodeVideo1080p/ours")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LibavcodecDecode)
    ->Name("DecodeVideo1080p/anchor")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
