// What the benchmarks of skinned controls share: the units the controls need with the shipped
// skin (SHIPPED_SKIN, defined by the benchmark's target) started once for the whole run, and
// waiting until a window shown is exposed, so that its repaints paint, and timing whole repaints of
// a form of controls.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <QWindow>

#include "WidgetRepaints.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinUnits.h"
#include "vcl/Forms.h"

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

// Times whole repaints of a shown window once it is exposed.
inline void Repaints(benchmark::State& state, QWidget& window) {
    WaitForExposure(window);
    WholeRepaints(state, window);
}

// Repaints of a skinned form of `count` controls that `make(index, form)` places, on the
// shipped skin.
template <typename Make>
void SkinnedFormRepaints(benchmark::State& state, QSize size, int count, Make make) {
    Skin();
    TForm form(nullptr);
    form.SetBounds(0, 0, size.width(), size.height());
    for (int index = 0; index < count; ++index) make(index, form);
    form.Show();
    Repaints(state, form);
}

// The same layout of Qt's own widgets, as the anchor.
template <typename Make>
void QtFormRepaints(benchmark::State& state, QSize size, int count, Make make) {
    QWidget form;
    form.setGeometry(0, 0, size.width(), size.height());
    for (int index = 0; index < count; ++index) make(index, form);
    form.show();
    Repaints(state, form);
}

}  // namespace bench
