// Title rendering: a two-line caption in a 60-pixel font with a 3-pixel border and a shadow
// blurred by 3 pixels, laid out and drawn onto a 1280-wide frame, as the caption library does for
// every frame whose caption changed. Goal: 5 ms or less per render on one core. The frame is made
// once; no library draws these titles, so there is no anchor.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchSupport.h"
#include "glyphos/Glyphos.h"
#include "pixara/Pixara.h"

static void RenderTwoLineTitle(benchmark::State& state) {
    bench::GoalMilliseconds(state, 5);
    ITitleManager* manager = nullptr;
    if (CreateTitleManager(&manager) != S_OK) {
        state.SkipWithError("no title manager");
        return;
    }
    manager->AddTitle();
    ITitle* title = nullptr;
    manager->GetTitle(0, &title);
    title->SetText(u"Summer holiday by the sea\r\nWith Anna, Tom and Grandma 2024");
    TitleFont font{60, 0, 0, u"Arial"};
    const TitleBorder border{1, 3, 0xFFFFFF, 0xFFFFFF, 0, 255, 0};
    const TitleShadow shadow{1, 0x505050, 255, 3, 4, 3};
    if (!title->SetFont(&font) || !title->SetBorder(&border) || !title->SetShadow(&shadow)) {
        state.SkipWithError("no font for \"Arial\"");
        manager->Release();
        return;
    }
    title->SetAlign(2);
    INT width = 0, height = 0;
    title->GetSize(&width, &height);
    manager->SetTitlePos(0, (1280 - width) / 2, 0);
    OwnedPicture frame = NewPicture(1280, height);
    for (auto _ : state) {
        // A changed title is laid out again before it draws, as after a text edit.
        title->SetChar(0, 0, u'S');
        std::memset(PixBits(frame.get()), 0, static_cast<std::size_t>(PixByteSize(frame.get())));
        manager->RenderTo(frame.get());
        benchmark::DoNotOptimize(PixBits(frame.get()));
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
    manager->Release();
}
BENCHMARK(RenderTwoLineTitle)->Name("RenderTwoLineTitle/ours")->Unit(benchmark::kMillisecond);
