// What the benchmarks of skinned controls share: the units the controls need with the shipped
// skin (SHIPPED_SKIN, defined by the benchmark's target) started once for the whole run, and
// waiting until a window shown is exposed, so that its repaints paint, and timing whole repaints of
// a window.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <QWindow>

#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinUnits.h"

namespace bench {

struct TSkinScope {
    TImagingUnits imaging;
    TSkinUnits skin;
    TSkinScope() {
        SkinEngine()->SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("Main.xml")});
        SkinEngine()->SetSkinFolder(QDir(QStringLiteral(SHIPPED_SKIN)).absolutePath());
    }
};

inline TSkinScope& Skin() {
    static TSkinScope scope;
    return scope;
}

inline void WaitForExposure(QWidget& window) {
    for (int round = 0; round < 100 && !window.windowHandle()->isExposed(); ++round)
        QApplication::processEvents();
    QApplication::processEvents();
}

// Times whole repaints of a shown window (its children painted with it), one an iteration, with
// the rate as the "repaints/s" counter.
inline void Repaints(benchmark::State& state, QWidget& window) {
    WaitForExposure(window);
    window.repaint();
    for (auto _ : state) window.repaint();
    state.counters["repaints/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace bench
