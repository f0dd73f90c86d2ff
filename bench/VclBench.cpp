// The widget layer beside plain Qt Widgets doing the same work, offscreen:
// - full repaints of a 1920 x 1080 form holding 200 stock controls, beside the same layout of
//   Qt's own widgets (repaints per second in the counters; goal at least 60 and at least half
//   Qt's rate);
// - a message performed on a control whose handler sits two classes up a three-level message
//   map, beside QCoreApplication::sendEvent to a widget that handles the event in event();
// - a batch of posted messages pumped by Application.ProcessMessages, beside postEvent and
//   processEvents (goal within 1.5 times).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <functional>
#include <memory>

#include "BenchSupport.h"
#include "WidgetRepaints.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// The sizes divide exactly: 1920 / 20 gives 96-pixel columns and 1080 / 10 gives 108-pixel rows,
// so the cells tile the form. Twenty columns are also a multiple of the ten control kinds, so each
// column holds one kind throughout.
constexpr int kFormWidth = 1920;
constexpr int kFormHeight = 1080;
constexpr int kColumns = 20;
constexpr int kRows = 10;  // 200 controls
constexpr int kPosts = 1000;
// Must stay different from the other numbers in the three message maps below. If TLevel2 or
// TLevel3 listed it, the search would end there and no longer climb to TLevel1.
constexpr UINT kBenchMessage = WM_APP + 1;

// The cell of control `index` in the grid, inset by 4 pixels.
QRect Cell(int index) {
    // Index 25, for example, is column 5 of row 1: x = 5 * 96 + 4 = 484, y = 108 + 4 = 112, size
    // 88 x 100.
    const int width = kFormWidth / kColumns;
    const int height = kFormHeight / kRows;
    return QRect((index % kColumns) * width + 4, (index / kColumns) * height + 4, width - 8,
                 height - 8);
}

// One of ten kinds of stock control per cell, in the same order on both sides.
TControl* MakeStockControl(int index, TWinControl& form) {
    TControl* control = nullptr;
    const QString text = QString("Item %1").arg(index);
    switch (index % 10) {
        case 0: {
            auto* panel = new TPanel(&form);
            panel->SetBevelInner(bvLowered);
            control = panel;
            break;
        }
        case 1:
            control = new TButton(&form);
            break;
        case 2:
            control = new TLabel(&form);
            break;
        case 3:
            control = new TCheckBox(&form);
            break;
        case 4:
            control = new TRadioButton(&form);
            break;
        case 5:
            control = new TEdit(&form);
            break;
        case 6: {
            auto* list = new TListBox(&form);
            for (int item = 0; item < 8; ++item) list->Items()->Add(QString("Line %1").arg(item));
            control = list;
            break;
        }
        case 7:
            control = new TGroupBox(&form);
            break;
        case 8:
            control = new TScrollBar(&form);
            break;
        default: {
            auto* memo = new TMemo(&form);
            memo->Lines()->Add("First line");
            memo->Lines()->Add("Second line");
            control = memo;
            break;
        }
    }
    // The constructor argument only names the owner, which frees the control; the parent set here
    // is what makes it appear on the form.
    control->SetParent(&form);
    control->SetCaption(text);
    const QRect cell = Cell(index);
    // Panel, list box, group box and memo fill the cell's 100 pixels; the other kinds are 24 high.
    // MakeQtControl repeats this test, and both must change together or the two forms paint
    // different areas.
    const bool tall = index % 10 == 0 || index % 10 == 6 || index % 10 == 7 || index % 10 == 9;
    control->SetBounds(cell.x(), cell.y(), cell.width(), tall ? cell.height() : 24);
    return control;
}

// Qt's counterpart of MakeStockControl, case for case; a kind changed in one switch needs the same
// change in the other for the ratio to mean anything. The widget belongs to the form, its Qt
// parent, so callers may ignore the returned pointer.
QWidget* MakeQtControl(int index, QWidget& form) {
    QWidget* widget = nullptr;
    const QString text = QString("Item %1").arg(index);
    switch (index % 10) {
        case 0: {
            auto* frame = new QFrame(&form);
            frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
            // QFrame draws no text of its own, so a child label carries the panel's caption. It
            // leaves 2 pixels on each side for the frame: 84 x 96 inside the 88 x 100 cell.
            auto* caption = new QLabel(text, frame);
            caption->setAlignment(Qt::AlignCenter);
            caption->setGeometry(2, 2, Cell(index).width() - 4, Cell(index).height() - 4);
            widget = frame;
            break;
        }
        case 1:
            widget = new QPushButton(text, &form);
            break;
        case 2:
            widget = new QLabel(text, &form);
            break;
        case 3:
            widget = new QCheckBox(text, &form);
            break;
        case 4:
            widget = new QRadioButton(text, &form);
            break;
        case 5:
            widget = new QLineEdit(text, &form);
            break;
        case 6: {
            auto* list = new QListWidget(&form);
            for (int item = 0; item < 8; ++item) list->addItem(QString("Line %1").arg(item));
            widget = list;
            break;
        }
        case 7:
            widget = new QGroupBox(text, &form);
            break;
        case 8:
            widget = new QScrollBar(Qt::Horizontal, &form);
            break;
        default:
            widget = new QPlainTextEdit("First line\nSecond line\n", &form);
            break;
    }
    const QRect cell = Cell(index);
    const bool tall = index % 10 == 0 || index % 10 == 6 || index % 10 == 7 || index % 10 == 9;
    widget->setGeometry(cell.x(), cell.y(), cell.width(), tall ? cell.height() : 24);
    return widget;
}

void Repaints(benchmark::State& state, QWidget& form) {
    // Handles the events that showing the form left pending, so that they do not land in the
    // measured repaints.
    QApplication::processEvents();
    bench::WholeRepaints(state, form);
}

void StockFormRepaint(benchmark::State& state) {
    TForm form(nullptr);
    form.SetBounds(0, 0, kFormWidth, kFormHeight);
    for (int index = 0; index < kColumns * kRows; ++index) MakeStockControl(index, form);
    form.Show();
    Repaints(state, form);
    // The ratio is time per repaint, so 2.0 is the same goal as half of Qt's repaint rate.
    bench::GoalRatio(state, 2.0);
}
BENCHMARK(StockFormRepaint)->Name("FormRepaint/ours")->Unit(benchmark::kMillisecond);

void QtFormRepaint(benchmark::State& state) {
    QWidget form;
    form.setGeometry(0, 0, kFormWidth, kFormHeight);
    for (int index = 0; index < kColumns * kRows; ++index) MakeQtControl(index, form);
    form.show();
    Repaints(state, form);
    bench::Anchor(state, "Qt Widgets");
}
BENCHMARK(QtFormRepaint)->Name("FormRepaint/anchor")->Unit(benchmark::kMillisecond);

// Three classes, each with a map; the measured message is handled by the first.
class TLevel1 : public TWinControl {
public:
    using TWinControl::TWinControl;
    // Counts deliveries; PostAndProcessMessages compares it with the number of posts.
    int handled = 0;

protected:
    // The two extra entries are never sent here; they give the map a realistic length. Messages
    // that match none go on to TWinControl.
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(kBenchMessage, mfWindow, Handle1)
    MESSAGE_HANDLER(WM_APP + 11, mfWindow, Handle1)
    MESSAGE_HANDLER(WM_APP + 12, mfWindow, Handle1)
    END_MESSAGE_MAP(TWinControl)

private:
    void Handle1(TMessage& message) {
        ++handled;
        message.Result = handled;
    }
};

// None of its entries match kBenchMessage, so the message passes through END_MESSAGE_MAP to
// TLevel1.
class TLevel2 : public TLevel1 {
public:
    using TLevel1::TLevel1;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_APP + 21, mfWindow, Handle2)
    MESSAGE_HANDLER(WM_APP + 22, mfWindow, Handle2)
    MESSAGE_HANDLER(WM_APP + 23, mfWindow, Handle2)
    END_MESSAGE_MAP(TLevel1)

private:
    void Handle2(TMessage& message) { message.Result = -1; }
};

// The class the benchmarks create: dispatch starts in this map, misses here and in TLevel2's, and
// ends at Handle1.
class TLevel3 : public TLevel2 {
public:
    using TLevel2::TLevel2;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_APP + 31, mfWindow, Handle3)
    MESSAGE_HANDLER(WM_APP + 32, mfWindow, Handle3)
    MESSAGE_HANDLER(WM_APP + 33, mfWindow, Handle3)
    END_MESSAGE_MAP(TLevel2)

private:
    void Handle3(TMessage& message) { message.Result = -1; }
};

// Registered once during static initialisation, so the receiver and both Qt benchmarks share one
// number that no other registered event has.
const QEvent::Type kBenchEvent = QEvent::Type(QEvent::registerEventType());

class TQtReceiver : public QWidget {
public:
    int handled = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == kBenchEvent) {
            ++handled;
            return true;
        }
        // Everything else must still reach QWidget, which does the normal widget handling.
        return QWidget::event(event);
    }
};

void PerformThreeLevels(benchmark::State& state) {
    TLevel3 control(nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(control.Perform(kBenchMessage, 1, 2));
    state.SetItemsProcessed(state.iterations());
    bench::GoalRatio(state, 1.5);
}
BENCHMARK(PerformThreeLevels)->Name("PerformThreeLevels/ours");

void QtSendEvent(benchmark::State& state) {
    TQtReceiver receiver;
    // One event on the stack serves every iteration because sendEvent delivers it at once and does
    // not take ownership.
    QEvent event(kBenchEvent);
    for (auto _ : state) benchmark::DoNotOptimize(QCoreApplication::sendEvent(&receiver, &event));
    state.SetItemsProcessed(state.iterations());
    bench::Anchor(state, "Qt sendEvent");
}
BENCHMARK(QtSendEvent)->Name("PerformThreeLevels/anchor");

void PostAndProcessMessages(benchmark::State& state) {
    TForm form(nullptr);
    auto* control = new TLevel3(&form);
    control->SetParent(&form);
    // Fetched once, after the parent is set and before the loop, so that any window creation this
    // causes stays out of the timing.
    const HWND handle = control->Handle();
    for (auto _ : state) {
        for (int i = 0; i < kPosts; ++i) PostMessage(handle, kBenchMessage, WPARAM(i), 0);
        Application->ProcessMessages();
    }
    // Guards against a fast result from dropped messages: 3 iterations must have raised the count
    // to 3000.
    if (control->handled != int(state.iterations()) * kPosts) state.SkipWithError("lost posts");
    // Counts messages rather than batches, so the rate reads as messages per second.
    state.SetItemsProcessed(state.iterations() * kPosts);
    bench::GoalRatio(state, 1.5);
}
BENCHMARK(PostAndProcessMessages)
    ->Name("PostAndProcessMessages/ours")
    ->Unit(benchmark::kMicrosecond);

void QtPostAndProcessEvents(benchmark::State& state) {
    TQtReceiver receiver;
    for (auto _ : state) {
        // Unlike sendEvent, postEvent takes ownership and deletes the event after delivery, so
        // each post needs its own heap allocation, which is part of the measured cost.
        for (int i = 0; i < kPosts; ++i)
            QCoreApplication::postEvent(&receiver, new QEvent(kBenchEvent));
        QCoreApplication::processEvents();
    }
    // Qt does not merge posted events of a registered type, so all 1000 of each batch must arrive.
    if (receiver.handled != int(state.iterations()) * kPosts) state.SkipWithError("lost posts");
    state.SetItemsProcessed(state.iterations() * kPosts);
    bench::Anchor(state, "Qt postEvent + processEvents");
}
BENCHMARK(QtPostAndProcessEvents)
    ->Name("PostAndProcessMessages/anchor")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
