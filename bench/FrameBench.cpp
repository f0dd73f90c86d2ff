// A skinned form's live resize beside a frameless Qt window doing the same work, offscreen, in one
// run: the form (the shipped skin's "BaseForm" item, shape from its frame image) grows from
// 800 x 600 to 1920 x 1080 in 10-pixel steps; each step sets the bounds (caption buttons laid
// out, region made and set) and paints the window (frame, caption, buttons, client). The anchor
// is a frameless QWidget that per step resizes, sets a rounded QRegion mask and paints the same
// frame picture with qDrawBorderPixmap and fills its client. Goal: at least 60 steps a second
// and at most 2 times the anchor's time.
#include <benchmark/benchmark.h>

#include <qdrawutil.h>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "BenchSupport.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQSkinUnits.h"

namespace {

constexpr int kStartWidth = 800;
constexpr int kStartHeight = 600;
constexpr int kEndWidth = 1920;
constexpr int kEndHeight = 1080;
constexpr int kStep = 10;
// The frame picture's margins in the shipped skin (left, top, right, bottom).
const QMargins kFrameMargins{5, 25, 5, 5};
constexpr int kCornerRadius = 6;

// The sizes of one resize: width and height grow together until each reaches its end.
template <typename Step>
int ResizeSteps(Step&& step) {
    int steps = 0;
    for (int w = kStartWidth, h = kStartHeight; w <= kEndWidth || h <= kEndHeight;
         w += kStep, h += kStep) {
        step(std::min(w, kEndWidth), std::min(h, kEndHeight));
        ++steps;
    }
    return steps;
}

// Lets the window system expose a window shown, so that its repaints paint.
void WaitForExposure(QWidget& window) {
    for (int round = 0; round < 100 && !window.windowHandle()->isExposed(); ++round)
        QApplication::processEvents();
    QApplication::processEvents();
}

// One resize untimed, then the timed ones: the first resize of a window grows the memory its
// pictures take (fresh pages, each faulted in once), which a window resized before has already.
template <typename Step>
void MeasureResizes(benchmark::State& state, Step&& step) {
    ResizeSteps(step);
    int steps = 0;
    for (auto _ : state) steps += ResizeSteps(step);
    state.counters["steps/s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
}

// The units the form needs, started once for the whole run.
struct TSkinScope {
    TImagingUnits imaging;
    TSkinUnits skin;
    TSkinScope() {
        SkinEngine()->SetPreloadList(
            {QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml")});
        SkinEngine()->SetSkinFolder(QDir(QStringLiteral(SHIPPED_SKIN)).absolutePath());
    }
};

TSkinScope& Skin() {
    static TSkinScope scope;
    return scope;
}

void BM_SkinnedFormResize(benchmark::State& state) {
    Skin();
    auto form = std::make_unique<TSkinForm>(nullptr, TSkinForm::TCreateNew{});
    form->SetComponentStateFlags(csLoading, true);
    form->SetName(QStringLiteral("frmBench"));
    form->SetSkinName(QStringLiteral("BaseForm"));
    form->SetComponentStateFlags(csLoading, false);
    form->AfterConstruction();
    form->FormShape()->SetShapeType(fstAuto);
    form->SetCaption(QStringLiteral("Resizing"));
    form->SetBounds(0, 0, kStartWidth, kStartHeight);
    form->Show();
    WaitForExposure(*form);
    if (!form->SkinActive()) {
        state.SkipWithError("the shipped skin's BaseForm item did not load");
        return;
    }
    MeasureResizes(state, [&](int w, int h) {
        form->SetBounds(0, 0, w, h);
        form->repaint();
    });
    bench::GoalRatio(state, 2.0);
}
BENCHMARK(BM_SkinnedFormResize)
    ->Name("FormResize800x600to1920x1080/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The anchor: a frameless window painting the frame picture's active state by its margins.
class TFramedWidget : public QWidget {
public:
    TFramedWidget() : QWidget(nullptr, Qt::FramelessWindowHint) {
        const QPixmap sheet(QStringLiteral(SHIPPED_SKIN "/BaseForm.png"));
        m_frame = sheet.copy(40, 0, 40, 40);
    }
    bool Loaded() const { return !m_frame.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qDrawBorderPixmap(&painter, rect(), kFrameMargins, m_frame);
        painter.fillRect(rect().marginsRemoved(kFrameMargins), QColor(0xF3, 0xF5, 0xF8));
    }

private:
    QPixmap m_frame;
};

QRegion RoundedRegion(int width, int height) {
    const int d = 2 * kCornerRadius;
    QRegion region(kCornerRadius, 0, width - d, height);
    region += QRegion(0, kCornerRadius, width, height - d);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width - d, 0}, std::pair{0, height - d},
                               std::pair{width - d, height - d}})
        region += QRegion(x, y, d, d, QRegion::Ellipse);
    return region;
}

void BM_QtFramelessResize(benchmark::State& state) {
    TFramedWidget widget;
    if (!widget.Loaded()) {
        state.SkipWithError("the shipped skin's BaseForm.png is missing");
        return;
    }
    widget.setGeometry(0, 0, kStartWidth, kStartHeight);
    widget.show();
    WaitForExposure(widget);
    MeasureResizes(state, [&](int w, int h) {
        widget.setGeometry(0, 0, w, h);
        widget.setMask(RoundedRegion(w, h));
        widget.repaint();
    });
    bench::Anchor(state, "QWidget+setMask");
}
BENCHMARK(BM_QtFramelessResize)
    ->Name("FormResize800x600to1920x1080/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
