// The skinned bars beside Qt's own widgets doing the same work, offscreen, in one run:
// - a playing seek bar: 1000 position steps of a 500 x 24 video track bar on a skinned panel
//   (the shipped default skin), each repainted at once, beside QSlider::setValue and a repaint:
//   goal at most 1.5 times Qt's time and under 0.5 ms a step (the steps/s counter);
// - dragging a memo's thumb: 500 thumb-track steps through a 10,000-line memo (its skinned bar),
//   each followed by a repaint of the memo, beside the same drag of a QPlainTextEdit's bar:
//   goal at least 0.8 times Qt's rate (at most 1.25 times its time);
// - full repaints of a 1920 x 1080 form holding 100 skinned controls (scroll bars, combo boxes,
//   edits, button edits, page controls, video track bars, memos, list boxes and progress bars),
//   beside the same layout of Qt widgets (QScrollBar, QComboBox, QLineEdit, a QLineEdit with a
//   QToolButton, QTabWidget, QSlider, QPlainTextEdit, QListWidget, QProgressBar): goal at least
//   60 repaints a second and at least half Qt's rate (at most 2 times its time).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QToolButton>

#include "BenchSupport.h"
#include "SkinBenchScope.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQEdit.h"
#include "kqcontrols/KQListBox.h"
#include "kqcontrols/KQMemo.h"
#include "kqcontrols/KQNCScrollBar.h"
#include "kqcontrols/KQPageControl.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQProgressBar.h"
#include "kqcontrols/KQScrollBar.h"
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

// ---- dragging a memo's thumb ----

constexpr int kMemoLines = 10000;
constexpr int kMemoWidth = 480;
constexpr int kMemoHeight = 1000;
constexpr int kTrackSteps = 500;

// The memo's text: "Line N" lines.
QStringList MemoLines(int count) {
    QStringList lines;
    lines.reserve(count);
    for (int line = 1; line <= count; ++line) lines << QStringLiteral("Line %1").arg(line);
    return lines;
}

void SendMouse(QWidget& widget, QEvent::Type type, QPoint point) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(point), QPointF(widget.mapToGlobal(point)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Where a vertical bar's thumb is: its centre and how far it can travel.
struct TThumb {
    QPoint centre;
    int travel = 0;
};

// One sweep of a drag: the thumb pressed at its centre, moved kTrackSteps times over its whole
// travel (down, or up when `up`), each move followed by a repaint of `view`, then released.
void SweepThumb(QScrollBar& bar, const TThumb& thumb, bool up, QWidget& view) {
    SendMouse(bar, QEvent::MouseButtonPress, thumb.centre);
    QPoint point = thumb.centre;
    for (int step = 1; step <= kTrackSteps; ++step) {
        const int along = thumb.travel * step / kTrackSteps;
        point = thumb.centre + QPoint(0, up ? -along : along);
        SendMouse(bar, QEvent::MouseMove, point);
        view.repaint();
    }
    SendMouse(bar, QEvent::MouseButtonRelease, point);
}

// Thumb-track steps as a counter: every iteration is kTrackSteps steps.
void CountTrackSteps(benchmark::State& state) {
    state.counters["steps/s"] =
        benchmark::Counter(double(state.iterations()) * kTrackSteps, benchmark::Counter::kIsRate);
}

// Sweeps down and up in turn; false when a sweep did not carry the bar from one end to the
// other.
template <class FindThumb>
bool SweepRuns(benchmark::State& state, QScrollBar& bar, QWidget& view, FindThumb findThumb) {
    bool up = false;
    bool reachedEnds = true;
    for (auto _ : state) {
        SweepThumb(bar, findThumb(), up, view);
        reachedEnds = reachedEnds && bar.value() == (up ? bar.minimum() : bar.maximum());
        up = !up;
    }
    CountTrackSteps(state);
    return reachedEnds;
}

void MemoThumbTrack(benchmark::State& state) {
    Skin();
    TForm form(nullptr);
    form.SetBounds(0, 0, kMemoWidth + 40, kMemoHeight + 40);
    auto* memo = new TKQMemo(&form);
    memo->SetBounds(20, 20, kMemoWidth, kMemoHeight);
    memo->SetScrollBars(ssVertical);
    memo->SetParent(&form);
    form.Show();
    WaitForExposure(form);
    memo->SetText(MemoLines(kMemoLines).join(QStringLiteral("\r\n")));
    QApplication::processEvents();
    TSkinScrollBar* bar = memo->ScrollBar()->Bar(SB_VERT);
    if (!bar || !bar->Active() || !bar->isVisible()) {
        state.SkipWithError("the memo's skinned vertical bar is not shown");
        return;
    }
    memo->repaint();
    const auto findThumb = [bar] {
        const TScrollBarMetrics metrics = bar->Metrics();
        return TThumb{QPoint(bar->width() / 2,
                             metrics.ArrowLength + metrics.ThumbOffset + metrics.ThumbSize / 2),
                      metrics.TrackLength - metrics.ThumbSize};
    };
    if (!SweepRuns(state, *bar, *memo, findThumb))
        state.SkipWithError("a sweep did not carry the thumb from end to end");
    bench::GoalRatio(state, 1.25);
}
BENCHMARK(MemoThumbTrack)
    ->Name("MemoThumbTrack500x10000/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Qt's bar with its thumb's place in reach.
class TQtBar : public QScrollBar {
public:
    TQtBar() : QScrollBar(Qt::Vertical) {}
    TThumb Thumb() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, this);
        const QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarGroove, this);
        return TThumb{slider.center(), groove.height() - slider.height()};
    }
};

void QtMemoThumbTrack(benchmark::State& state) {
    QWidget form;
    form.setGeometry(0, 0, kMemoWidth + 40, kMemoHeight + 40);
    auto* edit = new QPlainTextEdit(&form);
    edit->setGeometry(20, 20, kMemoWidth, kMemoHeight);
    auto* bar = new TQtBar;
    edit->setVerticalScrollBar(bar);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form.show();
    WaitForExposure(form);
    edit->setPlainText(MemoLines(kMemoLines).join(QLatin1Char('\n')));
    QApplication::processEvents();
    edit->repaint();
    if (!SweepRuns(state, *bar, *edit, [bar] { return bar->Thumb(); }))
        state.SkipWithError("a sweep did not carry the thumb from end to end");
    bench::Anchor(state, "QPlainTextEdit");
}
BENCHMARK(QtMemoThumbTrack)
    ->Name("MemoThumbTrack500x10000/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- a form of the bars, lists and edits ----

constexpr int kFormWidth = 1920;
constexpr int kFormHeight = 1080;
constexpr int kColumns = 10;
constexpr int kRows = 10;  // 100 controls
constexpr int kKinds = 9;
constexpr int kListLines = 30;
constexpr int kComboItems = 5;
constexpr int kPages = 3;

// The kinds of control, in the same order on both sides.
enum TKind {
    kScrollBar,
    kComboBox,
    kEdit,
    kButtonEdit,
    kPageControl,
    kTrackBar,
    kMemo,
    kListBox,
    kProgressBar
};

TKind KindOf(int index) {
    return TKind(index % kKinds);
}

// The cell of control `index` in the grid, inset by 4 pixels: page controls, memos and list boxes
// fill it, the others are one control high.
QRect Cell(int index) {
    const int width = kFormWidth / kColumns;
    const int height = kFormHeight / kRows;
    int lineHeight = height - 8;
    switch (KindOf(index)) {
        case kScrollBar:
            lineHeight = 17;
            break;
        case kComboBox:
            lineHeight = 25;
            break;
        case kEdit:
        case kButtonEdit:
            lineHeight = 21;
            break;
        case kTrackBar:
            lineHeight = 24;
            break;
        case kProgressBar:
            lineHeight = 16;
            break;
        default:
            break;
    }
    return QRect((index % kColumns) * width + 4, (index / kColumns) * height + 4, width - 8,
                 lineHeight);
}

QString ItemText(int index) {
    return QStringLiteral("Item %1").arg(index);
}

TControl* MakeSkinnedControl(int index, TForm& form) {
    TControl* control = nullptr;
    switch (KindOf(index)) {
        case kScrollBar: {
            auto* bar = new TKQScrollBar(&form);
            bar->SetPageSize(10);
            bar->SetPosition(index % 90);
            control = bar;
            break;
        }
        case kComboBox:
            control = new TKQComboBox(&form);
            break;
        case kEdit:
            control = new TKQEdit(&form);
            break;
        case kButtonEdit: {
            auto* edit = new TKQButtonEdit(&form);
            edit->SetButtonCaption(QStringLiteral("..."));
            control = edit;
            break;
        }
        case kPageControl: {
            auto* pages = new TKQPageControl(&form);
            for (int page = 1; page <= kPages; ++page) {
                auto* sheet = new TKQTabSheet(&form);
                sheet->SetCaption(QStringLiteral("Page %1").arg(page));
                sheet->SetPageControl(pages);
            }
            control = pages;
            break;
        }
        case kTrackBar: {
            auto* bar = new TKQVideoTrackBar(&form);
            bar->SetMax(1000);
            bar->SetPosition(index * 10);
            control = bar;
            break;
        }
        case kMemo: {
            auto* memo = new TKQMemo(&form);
            memo->SetScrollBars(ssVertical);
            control = memo;
            break;
        }
        case kListBox:
            control = new TKQListBox(&form);
            break;
        case kProgressBar: {
            auto* bar = new TKQProgressBar(&form);
            bar->SetPosition(index);
            control = bar;
            break;
        }
    }
    const QRect cell = Cell(index);
    control->SetBounds(cell.x(), cell.y(), cell.width(), cell.height());
    control->SetParent(&form);
    // Texts and items once the windows exist.
    if (auto* combo = dynamic_cast<TKQComboBox*>(control)) {
        for (int item = 0; item < kComboItems; ++item) combo->Items()->Add(ItemText(item));
        combo->SetItemIndex(index % kComboItems);
    } else if (auto* memo = dynamic_cast<TKQMemo*>(control)) {
        memo->SetText(MemoLines(kListLines).join(QStringLiteral("\r\n")));
    } else if (auto* list = dynamic_cast<TKQListBox*>(control)) {
        for (int item = 0; item < kListLines; ++item) list->Items()->Add(ItemText(item));
    } else if (dynamic_cast<TKQEdit*>(control) || dynamic_cast<TKQButtonEdit*>(control)) {
        control->SetText(ItemText(index));
    }
    return control;
}

QWidget* MakeQtControl(int index, QWidget& form) {
    QWidget* widget = nullptr;
    switch (KindOf(index)) {
        case kScrollBar: {
            auto* bar = new QScrollBar(Qt::Horizontal, &form);
            bar->setRange(0, 90);
            bar->setPageStep(10);
            bar->setValue(index % 90);
            widget = bar;
            break;
        }
        case kComboBox: {
            auto* combo = new QComboBox(&form);
            for (int item = 0; item < kComboItems; ++item) combo->addItem(ItemText(item));
            combo->setCurrentIndex(index % kComboItems);
            widget = combo;
            break;
        }
        case kEdit:
            widget = new QLineEdit(ItemText(index), &form);
            break;
        case kButtonEdit: {
            // The editor with a button at its right, as the skinned button edit draws it.
            widget = new QWidget(&form);
            const QRect cell = Cell(index);
            auto* edit = new QLineEdit(ItemText(index), widget);
            edit->setGeometry(0, 0, cell.width(), cell.height());
            edit->setTextMargins(0, 0, 20, 0);
            auto* button = new QToolButton(widget);
            button->setText(QStringLiteral("..."));
            button->setGeometry(cell.width() - 20, 2, 18, cell.height() - 4);
            break;
        }
        case kPageControl: {
            auto* tabs = new QTabWidget(&form);
            for (int page = 1; page <= kPages; ++page)
                tabs->addTab(new QWidget, QStringLiteral("Page %1").arg(page));
            widget = tabs;
            break;
        }
        case kTrackBar: {
            auto* slider = new QSlider(Qt::Horizontal, &form);
            slider->setRange(0, 1000);
            slider->setValue(index * 10);
            widget = slider;
            break;
        }
        case kMemo:
            widget = new QPlainTextEdit(MemoLines(kListLines).join(QLatin1Char('\n')), &form);
            break;
        case kListBox: {
            auto* list = new QListWidget(&form);
            for (int item = 0; item < kListLines; ++item) list->addItem(ItemText(item));
            widget = list;
            break;
        }
        case kProgressBar: {
            auto* bar = new QProgressBar(&form);
            bar->setValue(index);
            bar->setTextVisible(false);
            widget = bar;
            break;
        }
    }
    widget->setGeometry(Cell(index));
    return widget;
}

void SkinnedBarsFormRepaint(benchmark::State& state) {
    bench::SkinnedFormRepaints(state, QSize(kFormWidth, kFormHeight), kColumns * kRows,
                               MakeSkinnedControl);
    bench::GoalRatio(state, 2.0);
    bench::GoalMilliseconds(state, 1000.0 / 60);
}
BENCHMARK(SkinnedBarsFormRepaint)
    ->Name("SkinBarsRepaint1920x1080/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void QtBarsFormRepaint(benchmark::State& state) {
    bench::QtFormRepaints(state, QSize(kFormWidth, kFormHeight), kColumns * kRows, MakeQtControl);
    bench::Anchor(state, "Qt Widgets");
}
BENCHMARK(QtBarsFormRepaint)
    ->Name("SkinBarsRepaint1920x1080/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
