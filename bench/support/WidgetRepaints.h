// Timing whole repaints of a shown window, shared by the benchmarks that set our forms of
// controls beside the same layout of Qt's widgets.
#pragma once

#include <benchmark/benchmark.h>

#include <QList>
#include <QWidget>

namespace bench {

// Times whole repaints of a shown window, one an iteration, with the rate as the "repaints/s"
// counter. Every widget in the window is marked for painting first: Qt keeps the pixels of an
// opaque child (each of our controls) when only its parent repaints, while its own widgets
// repaint with their parent, so a bare repaint of the window would paint much less of ours.
inline void WholeRepaints(benchmark::State& state, QWidget& window) {
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    window.repaint();
    for (auto _ : state) {
        for (QWidget* widget : widgets) widget->update();
        window.repaint();
    }
    state.counters["repaints/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace bench
