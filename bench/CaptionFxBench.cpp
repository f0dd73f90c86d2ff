// Caption effects on a 1280 x 720 frame with a 600 x 120 title, one effect of each kind, through
// the plug-ins' own records as the caption library calls them. Goal: 3 ms a frame on one core,
// 8 ms for blurring. Each frame starts from the same picture, copied into a working frame made
// once; restoring it is not timed. No library draws these effects, so there is no anchor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchSupport.h"

#include "captionfx/CaptionPlugin.h"
#include "captionfx/PictureView.h"

namespace {

constexpr INT kFrameWidth = 1280, kFrameHeight = 720, kTitleWidth = 600, kTitleHeight = 120;

OwnedPicture NewPicture(INT width, INT height) {
    OwnedPicture picture(PixCreate());
    PixSetSize(picture.get(), width, height, 32);
    return picture;
}

// An opaque photo-like frame.
OwnedPicture MakeFrame() {
    OwnedPicture frame = NewPicture(kFrameWidth, kFrameHeight);
    PictureView view;
    ViewPicture(frame.get(), view);
    for (INT row = 0; row < view.height; ++row)
        for (INT x = 0; x < view.width; ++x) {
            BYTE* p = view.Row(row) + 4 * x;
            p[0] = static_cast<BYTE>(x * 3 + row), p[1] = static_cast<BYTE>(x ^ row);
            p[2] = static_cast<BYTE>(row * 5), p[3] = 255;
        }
    return frame;
}

// Text-like: glyph blocks with soft edges on a transparent ground, about a third covered.
OwnedPicture MakeTitle() {
    OwnedPicture title = NewPicture(kTitleWidth, kTitleHeight);
    PictureView view;
    ViewPicture(title.get(), view);
    for (INT row = 0; row < view.height; ++row)
        for (INT x = 0; x < view.width; ++x) {
            const INT u = x % 40, v = row - 20;
            const bool glyph = v >= 0 && v < 80 && (u < 8 || (u < 28 && (v < 8 || v > 72)));
            const bool edge = v >= -1 && v <= 80 && (u == 8 || u == 28);
            BYTE* p = view.Row(row) + 4 * x;
            p[0] = 240, p[1] = 240, p[2] = 255;
            p[3] = glyph ? 255 : edge ? 128 : 0;
        }
    return title;
}

struct Scene {
    Scene() {
        const bool loaded = tumbla.Open(TUMBLA_MODULE) && gyrette.Open(GYRETTE_MODULE);
        if (!loaded) std::fprintf(stderr, "cannot load the caption plug-ins\n");
    }
    CCaptionPlugin tumbla, gyrette;
    OwnedPicture frame = MakeFrame(), title = MakeTitle(), work = MakeFrame();
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

constexpr double kGoalMilliseconds = 3, kBlurGoalMilliseconds = 8;

void RunEffect(benchmark::State& state, bool fromTumbla, const std::u16string& name, double ratio,
               double effectIn, double effectOut, INT angle) {
    bench::GoalMilliseconds(state, name == u"Blurring" ? kBlurGoalMilliseconds : kGoalMilliseconds);
    Scene& scene = TheScene();
    const CaptionEffectInfo* effect = (fromTumbla ? scene.tumbla : scene.gyrette).Find(name);
    if (!effect) {
        state.SkipWithError("effect not found");
        return;
    }
    const EffectParam param{50, 50, angle, 0, ratio, effectIn, effectOut};
    const std::size_t bytes = 4ULL * kFrameWidth * kFrameHeight;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(PixBits(scene.work.get()), PixBits(scene.frame.get()), bytes);
        state.ResumeTiming();
        effect->Effect(scene.work.get(), scene.title.get(), &param);
        benchmark::ClobberMemory();
    }
}

// Moving across the frame half way.
void Roll(benchmark::State& state) {
    RunEffect(state, true, u"Right Roll", 0.5, 0, 0, 0);
}
// Half way in, tilted by 10 degrees (the working copy is turned).
void InsertTilted(benchmark::State& state) {
    RunEffect(state, true, u"Right Insert", 0.15, 30, 30, 10);
}
// Past the middle: the standing title and the ghost.
void Phantom(benchmark::State& state) {
    RunEffect(state, true, u"Up Phantom", 0.75, 0, 0, 0);
}
// Turned by 45 degrees and half transparent.
void Rotate(benchmark::State& state) {
    RunEffect(state, false, u"Clockwise rotate", 0.5, 0, 0, 0);
}
void Fade(benchmark::State& state) {
    RunEffect(state, false, u"Fade", 0.15, 30, 30, 0);
}
// Fading with the whole frame darkened.
void FadeEx(benchmark::State& state) {
    RunEffect(state, false, u"FadeEx", 0.15, 30, 30, 0);
}
// Near the start: radius 18 and visible.
void Blurring(benchmark::State& state) {
    RunEffect(state, false, u"Blurring", 0.05, 30, 30, 0);
}
// Half uncovered, with the soft band.
void SoftEdge(benchmark::State& state) {
    RunEffect(state, false, u"SoftenEdge", 0.15, 30, 30, 0);
}

}  // namespace

BENCHMARK(Roll)->Name("CaptionRoll/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(InsertTilted)->Name("CaptionInsertTilted/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Phantom)->Name("CaptionPhantom/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate)->Name("CaptionRotate/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Fade)->Name("CaptionFade/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FadeEx)->Name("CaptionFadeEx/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Blurring)->Name("CaptionBlurring/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SoftEdge)->Name("CaptionSoftEdge/ours")->Unit(benchmark::kMillisecond);
