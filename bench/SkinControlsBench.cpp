// The skinned controls beside Qt's own widgets doing the same work, offscreen, in one run:
// - full repaints of a 1920 x 1080 form holding 200 skinned controls on the shipped default skin
//   (push buttons with a glyph, check boxes, radio buttons, skin buttons, panels, group boxes and
//   labels), beside the same layout of Qt widgets (QPushButton with an icon, QCheckBox,
//   QRadioButton, QToolButton, QFrame, QGroupBox, QLabel): goal at least 60 repaints a second and
//   at least half Qt's rate (at most 2 times its time);
// - one frame of a running hover fade of a hot push button (the clock stands still, so every
//   repaint blends the two captured looks), beside a repaint of a QPushButton under the mouse:
//   goal at most 2 times.
// The glyph picture is written into a scratch folder when the program starts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "BenchSupport.h"
#include "SkinBenchScope.h"
#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQGroupBox.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinUnits.h"
#include "vcl/Forms.h"

namespace {

constexpr int kFormWidth = 1920;
constexpr int kFormHeight = 1080;
constexpr int kColumns = 20;
constexpr int kRows = 10;  // 200 controls
constexpr int kKinds = 7;
constexpr int kGlyphSide = 16;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;

// The kinds of control, in the same order on both sides.
enum TKind { kButton, kCheckBox, kRadio, kSkinButton, kPanel, kGroupBox, kLabel };

TKind KindOf(int index) {
    return TKind(index % kKinds);
}

// The cell of control `index` in the grid, inset by 4 pixels; panels and group boxes fill it,
// the others are one line high.
QRect Cell(int index) {
    const int width = kFormWidth / kColumns;
    const int height = kFormHeight / kRows;
    const bool tall = KindOf(index) == kPanel || KindOf(index) == kGroupBox;
    const int lineHeight = KindOf(index) == kSkinButton ? 30 : kButtonHeight;
    return QRect((index % kColumns) * width + 4, (index / kColumns) * height + 4, width - 8,
                 tall ? height - 8 : lineHeight);
}

// A 16 x 16 glyph with soft edges: a filled circle whose rim fades out.
QImage GlyphImage() {
    QImage image(kGlyphSide, kGlyphSide, QImage::Format_ARGB32);
    for (int y = 0; y < kGlyphSide; ++y)
        for (int x = 0; x < kGlyphSide; ++x) {
            const double dx = x + 0.5 - kGlyphSide / 2.0;
            const double dy = y + 0.5 - kGlyphSide / 2.0;
            const double fade = std::clamp(7.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            image.setPixel(x, y, qRgba(40 + 10 * x, 120, 200 - 8 * y, int(fade * 255)));
        }
    return image;
}

// The glyph as a PNG file in a scratch folder, written once.
const QString& GlyphFile() {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("glyph.png"));
        return GlyphImage().save(file) ? file : QString();
    }();
    return path;
}

using bench::Skin;
using bench::WaitForExposure;

TKQButton* MakeButton(TWinControl& parent, const QString& caption) {
    auto* button = new TKQButton(&parent);
    TPicture glyph;
    std::unique_ptr<TGPGraphic> graphic(LoadGPGraphicFromFile(GlyphFile()));
    if (graphic) glyph.SetGraphic(graphic.get());
    button->SetGlyph(&glyph);
    button->SetCaption(caption);
    return button;
}

TControl* MakeSkinnedControl(int index, TWinControl& form) {
    const QString text = QStringLiteral("Item %1").arg(index);
    TControl* control = nullptr;
    switch (KindOf(index)) {
        case kButton:
            control = MakeButton(form, text);
            break;
        case kCheckBox: {
            auto* box = new TKQCheckBox(&form);
            box->SetChecked(index % 2 == 0);
            control = box;
            break;
        }
        case kRadio: {
            auto* radio = new TKQRadioButton(&form);
            radio->SetChecked(index % 2 == 0);
            control = radio;
            break;
        }
        case kSkinButton: {
            auto* button = new TKQSkinButton(&form);
            button->SetSkinName(QStringLiteral("BtnTheme"));
            control = button;
            break;
        }
        case kPanel:
            control = new TKQPanel(&form);
            break;
        case kGroupBox:
            control = new TKQGroupBox(&form);
            break;
        case kLabel:
            control = new TKQLabel(&form);
            break;
    }
    control->SetCaption(text);
    const QRect cell = Cell(index);
    control->SetBounds(cell.x(), cell.y(), cell.width(), cell.height());
    control->SetParent(&form);
    return control;
}

QWidget* MakeQtControl(int index, QWidget& form, const QIcon& icon) {
    const QString text = QStringLiteral("Item %1").arg(index);
    QWidget* widget = nullptr;
    switch (KindOf(index)) {
        case kButton:
            widget = new QPushButton(icon, text, &form);
            break;
        case kCheckBox: {
            auto* box = new QCheckBox(text, &form);
            box->setChecked(index % 2 == 0);
            widget = box;
            break;
        }
        case kRadio: {
            // Each radio alone in its group, as the skinned ones are checked one by one.
            auto* radio = new QRadioButton(text, &form);
            radio->setAutoExclusive(false);
            radio->setChecked(index % 2 == 0);
            widget = radio;
            break;
        }
        case kSkinButton: {
            auto* button = new QToolButton(&form);
            button->setText(text);
            widget = button;
            break;
        }
        case kPanel: {
            auto* frame = new QFrame(&form);
            frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
            frame->setAutoFillBackground(true);
            widget = frame;
            break;
        }
        case kGroupBox:
            widget = new QGroupBox(text, &form);
            break;
        case kLabel:
            widget = new QLabel(text, &form);
            break;
    }
    widget->setGeometry(Cell(index));
    return widget;
}

void SkinnedFormRepaint(benchmark::State& state) {
    bench::SkinnedFormRepaints(state, QSize(kFormWidth, kFormHeight), kColumns * kRows,
                               MakeSkinnedControl);
    bench::GoalRatio(state, 2.0);
}
BENCHMARK(SkinnedFormRepaint)
    ->Name("SkinControlsRepaint1920x1080/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void QtFormRepaint(benchmark::State& state) {
    const QIcon icon(GlyphFile());
    bench::QtFormRepaints(state, QSize(kFormWidth, kFormHeight), kColumns * kRows,
                          [&icon](int index, QWidget& form) { MakeQtControl(index, form, icon); });
    bench::Anchor(state, "Qt Widgets");
}
BENCHMARK(QtFormRepaint)
    ->Name("SkinControlsRepaint1920x1080/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::uint64_t FrozenTicks() {
    return 1000;
}

// A hot push button in the middle of its fade to the hot look: the first paint captures the
// normal look, the mouse enters, the next paint captures the hot look and starts the fade; the
// clock stands still, so every further repaint draws one blended frame.
void FadeFrame(benchmark::State& state) {
    Skin();
    SetSkinTickSource(FrozenTicks);
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 80);
    TKQButton* button = MakeButton(form, QStringLiteral("Hover"));
    button->SetBounds(20, 20, kButtonWidth, kButtonHeight);
    button->SetParent(&form);
    form.Show();
    WaitForExposure(form);
    button->repaint();
    button->Perform(CM_MOUSEENTER, 0, 0);
    button->repaint();
    if (!button->SkinPart() || !button->MouseInClient()) {
        state.SkipWithError("the shipped skin's Button item did not load");
        SetSkinTickSource(nullptr);
        return;
    }
    for (auto _ : state) button->repaint();
    FreeAnimatorClock();
    SetSkinTickSource(nullptr);
    bench::GoalRatio(state, 2.0);
}
BENCHMARK(FadeFrame)->Name("SkinButtonFadeFrame88x26/ours")->UseRealTime();

void QtHoverRepaint(benchmark::State& state) {
    QWidget form;
    form.setGeometry(0, 0, 200, 80);
    auto* button = new QPushButton(QIcon(GlyphFile()), QStringLiteral("Hover"), &form);
    button->setGeometry(20, 20, kButtonWidth, kButtonHeight);
    form.show();
    WaitForExposure(form);
    // The button under the mouse, as an enter event leaves it.
    button->setAttribute(Qt::WA_Hover);
    button->setAttribute(Qt::WA_UnderMouse);
    QEnterEvent enter(QPointF(10, 10), QPointF(30, 30), QPointF(30, 30));
    QApplication::sendEvent(button, &enter);
    button->repaint();
    for (auto _ : state) button->repaint();
    bench::Anchor(state, "QPushButton hover repaint");
}
BENCHMARK(QtHoverRepaint)->Name("SkinButtonFadeFrame88x26/anchor")->UseRealTime();

}  // namespace
