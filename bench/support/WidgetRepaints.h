// Timing whole repaints of a shown window, shared by the benchmarks that set our forms of
// controls beside the same layout of Qt's widgets, and the scrolling of Qt's item views that the
// scrolling measures stand beside.
#pragma once

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QList>
#include <QScrollBar>
#include <QWidget>

namespace bench {

// Times whole repaints of a shown window, one an iteration, with the rate as the "repaints/s"
// counter. Every widget in the window is marked for painting first: Qt keeps the pixels of an
// opaque child (each of our controls) when only its parent repaints, while its own widgets
// repaint with their parent, so a bare repaint of the window would paint much less of ours.
// The "repaints/s" counter of a measure that repaints once an iteration.
inline void RepaintRate(benchmark::State& state) {
    state.counters["repaints/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

inline void WholeRepaints(benchmark::State& state, QWidget& window) {
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    window.repaint();
    for (auto _ : state) {
        for (QWidget* widget : widgets) widget->update();
        window.repaint();
    }
    RepaintRate(state);
}

// Times steps of a shown item view's scroll bar by `step` (back to the start past the end), the
// view repainted at once after each, with the rate as the "repaints/s" counter.
inline void ItemViewScrolls(benchmark::State& state, QAbstractItemView& view, QScrollBar& bar,
                            int step) {
    view.viewport()->repaint();
    for (auto _ : state) {
        const int next = bar.value() + step;
        bar.setValue(next > bar.maximum() ? 0 : next);
        view.viewport()->repaint();
    }
    RepaintRate(state);
}

}  // namespace bench
