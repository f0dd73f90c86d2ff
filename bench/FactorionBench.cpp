// The object factory's stages per frame.
//
// Resize: the resizer turning pre-made 1920x1080 planar 4:2:0 frames of camera-like photos into
// 1280x720 (stretch, box filter), beside libyuv's I420Scale with the same filter on the same
// frames into a reused frame. Both cycle over the same three frames.
//
// Slide: the slider's pass-through (no rate set) and its 30 -> 25 re-timing, per output frame;
// neither copies a pixel, so both take well under a microsecond.
#include <benchmark/benchmark.h>
#include <libyuv/scale.h>

#include <array>
#include <vector>

#include "BenchSupport.h"
#include "TestStream.h"
#include "base/com/ComPtr.h"
#include "factorion/Factorion.h"
#include "factorion/StageInterfaces.h"

namespace {

constexpr INT kInputWidth = 1920;
constexpr INT kInputHeight = 1080;
constexpr INT kOutputWidth = 1280;
constexpr INT kOutputHeight = 720;
constexpr INT kFrames = 3;

// Three camera-like photos as planar frames, made once.
ComPtr<CTestStream> CameraFrames() {
    static const ComPtr<CTestStream> frames = [] {
        struct Planes {
            std::vector<BYTE> y, u, v;
        };
        std::array<Planes, kFrames> planes;
        const INT chromaWidth = kInputWidth / 2;
        for (INT frame = 0; frame < kFrames; ++frame) {
            const OwnedPicture photo =
                bench::CameraLikePhoto(kInputWidth, kInputHeight, static_cast<unsigned>(frame + 1));
            Planes& p = planes[frame];
            p.y.resize(static_cast<std::size_t>(kInputWidth) * kInputHeight);
            p.u.resize(static_cast<std::size_t>(chromaWidth) * kInputHeight / 2);
            p.v.resize(p.u.size());
            PixToYuv420(p.y.data(), kInputWidth, p.u.data(), chromaWidth, p.v.data(), chromaWidth,
                        photo.get());
        }
        return CTestStream::Planar(
            kInputWidth, kInputHeight, kFrames, 25.0, [&](INT frame, INT x, INT y) {
                const Planes& p = planes[frame];
                const std::size_t chroma = y / 2 * chromaWidth + x / 2;
                return Yuv{p.y[y * kInputWidth + x], p.u[chroma], p.v[chroma]};
            });
    }();
    return frames;
}

template <class Settings>
ComPtr<Settings> NewStage(const CLSID& clsid, const IID& iid) {
    ComPtr<Settings> stage;
    JQCreateInstance(&clsid, nullptr, 0, &iid, stage.PutVoid());
    return stage;
}

ComPtr<IMediaStream> OutputOf(IUnknown* stage, IMediaStream* input) {
    ComPtr<IVideoInput> pin;
    ComPtr<IVideoOutput> output;
    stage->QueryInterface(IID_IVideoInput, pin.PutVoid());
    stage->QueryInterface(IID_IVideoOutput, output.PutVoid());
    pin->SetInput(input);
    ComPtr<IMediaStream> stream;
    output->GetOutput(stream.Put());
    return stream;
}

// Takes one frame and steps on, starting again at the beginning after the last.
const MediaSample* TakeFrame(IMediaStream* stream) {
    const MediaSample* sample = stream->GetSample();
    if (!stream->Next()) stream->Seek(0.0, 0);
    return sample;
}

void Resize1080To720Ours(benchmark::State& state) {
    ComPtr<CTestStream> frames = CameraFrames();
    frames->Seek(0.0, 0);
    ComPtr<IVideoResizer> resizer = NewStage<IVideoResizer>(CLSID_VideoResizer, IID_IVideoResizer);
    resizer->SetSize(kOutputWidth, kOutputHeight);
    ComPtr<IMediaStream> output = OutputOf(resizer.Get(), frames.Get());
    for (auto _ : state) benchmark::DoNotOptimize(TakeFrame(output.Get()));
    bench::GoalRatio(state, 1.1);
}

void Resize1080To720Anchor(benchmark::State& state) {
    ComPtr<CTestStream> frames = CameraFrames();
    frames->Seek(0.0, 0);
    std::vector<BYTE> target(kOutputWidth * kOutputHeight * 3 / 2);
    BYTE* y = target.data();
    BYTE* u = y + kOutputWidth * kOutputHeight;
    BYTE* v = u + kOutputWidth * kOutputHeight / 4;
    for (auto _ : state) {
        const PlanarFrame& in = TakeFrame(frames.Get())->planar;
        libyuv::I420Scale(in.y, in.yStride, in.u, in.uStride, in.v, in.vStride, in.width, in.height,
                          y, kOutputWidth, u, kOutputWidth / 2, v, kOutputWidth / 2, kOutputWidth,
                          kOutputHeight, libyuv::kFilterBox);
        benchmark::DoNotOptimize(target.data());
    }
    bench::Anchor(state, "libyuv I420Scale");
}

// Frames numbered in nothing but their stamps: 8x8, ten minutes at 30 frames per second.
ComPtr<CTestStream> SmallFrames() {
    static const ComPtr<CTestStream> frames =
        CTestStream::Planar(8, 8, 18000, 30.0, [](INT, INT, INT) {
            return Yuv{16, 128, 128};
        });
    return frames;
}

void Slide(benchmark::State& state, double rate) {
    ComPtr<CTestStream> frames = SmallFrames();
    frames->Seek(0.0, 0);
    ComPtr<IVideoSlider> slider = NewStage<IVideoSlider>(CLSID_VideoSlider, IID_IVideoSlider);
    if (rate > 0.0) slider->SetFrameRate(rate);
    ComPtr<IMediaStream> output = OutputOf(slider.Get(), frames.Get());
    for (auto _ : state) benchmark::DoNotOptimize(TakeFrame(output.Get()));
    bench::GoalMilliseconds(state, 0.001);
}

void SlidePassThroughOurs(benchmark::State& state) {
    Slide(state, 0.0);
}

void Slide30To25Ours(benchmark::State& state) {
    Slide(state, 25.0);
}

}  // namespace

BENCHMARK(Resize1080To720Ours)->Name("Resize1080To720/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Resize1080To720Anchor)->Name("Resize1080To720/anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(SlidePassThroughOurs)->Name("SlidePassThrough/ours")->Unit(benchmark::kNanosecond);
BENCHMARK(Slide30To25Ours)->Name("Slide30To25/ours")->Unit(benchmark::kNanosecond);
