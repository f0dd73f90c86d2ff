// The skinned bars beside Qt's own widgets doing the same work, offscreen, in one run:
// - a playing seek bar: 1000 position steps of a 500 x 24 video track bar on a skinned panel
//   (the shipped default skin), each repainted at once, beside QSlider::setValue and a repaint:
//   goal at most 1.5 times Qt's time and under 0.5 ms a step (the steps/s counter).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>

#include "BenchSupport.h"
#include "SkinBenchScope.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "vcl/Forms.h"

namespace {

constexpr int kBarWidth = 500;
constexpr int kBarHeight = 24;
constexpr int kSteps = 1000;

using bench::Skin;
using bench::WaitForExposure;

// Steps a second as a counter: every iteration is kSteps steps.
void CountSteps(benchmark::State& state) {
    state.counters["steps/s"] =
        benchmark::Counter(double(state.iterations()) * kSteps, benchmark::Counter::kIsRate);
}

void SeekBarSteps(benchmark::State& state) {
    Skin();
    TForm form(nullptr);
    form.SetBounds(0, 0, kBarWidth + 40, kBarHeight + 40);
    auto* panel = new TKQPanel(&form);
    panel->SetBounds(10, 10, kBarWidth + 20, kBarHeight + 20);
    panel->SetParent(&form);
    auto* bar = new TKQVideoTrackBar(&form);
    bar->SetBounds(10, 10, kBarWidth, kBarHeight);
    bar->SetParent(panel);
    bar->SetMax(kSteps);
    form.Show();
    WaitForExposure(form);
    if (!bar->Part(0) || !bar->Part(1)) {
        state.SkipWithError("the shipped skin's VideoTrackBar item did not load");
        return;
    }
    bar->Repaint();
    int position = 0;
    for (auto _ : state) {
        for (int step = 0; step < kSteps; ++step) {
            position = (position + 1) % (kSteps + 1);
            bar->SetPosition(position);
            bar->Repaint();
        }
    }
    CountSteps(state);
    bench::GoalRatio(state, 1.5);
}
BENCHMARK(SeekBarSteps)
    ->Name("SeekBarSteps1000x500x24/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void QtSliderSteps(benchmark::State& state) {
    QWidget form;
    form.setGeometry(0, 0, kBarWidth + 40, kBarHeight + 40);
    auto* slider = new QSlider(Qt::Horizontal, &form);
    slider->setGeometry(20, 20, kBarWidth, kBarHeight);
    slider->setRange(0, kSteps);
    form.show();
    WaitForExposure(form);
    slider->repaint();
    int position = 0;
    for (auto _ : state) {
        for (int step = 0; step < kSteps; ++step) {
            position = (position + 1) % (kSteps + 1);
            slider->setValue(position);
            slider->repaint();
        }
    }
    CountSteps(state);
    bench::Anchor(state, "QSlider");
}
BENCHMARK(QtSliderSteps)
    ->Name("SeekBarSteps1000x500x24/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
