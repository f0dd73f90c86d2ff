// The skin layer beside Qt doing the same work, offscreen, in one run:
// - a 120 x 32 nine-slice button state (opaque, colour-keyed and per-pixel alpha) through the
//   state's Draw, beside QStyle::drawControl(CE_PushButton) of the Fusion style (goal at most
//   1.0 times);
// - a 1920 x 40 bar of a state that repeats its middle column (HCenterTile), beside
//   QPainter::drawTiledPixmap (at most 1.5 times);
// - one 200 x 40 frame of a running hover fade (the two captured looks blended onto the control),
//   beside QPainter::drawImage at opacity 0.5 (at most 1.0 times);
// - reloading the shipped default skin (its preload files read, parsed and indexed) beside
//   QXmlStreamReader reading the same files (at most 4 times, and under 30 ms).
// The button and bar images are written into a scratch folder when the program starts.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdint>
#include <memory>

#include "BenchSupport.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinUnits.h"

namespace {

constexpr int kButtonSide = 32;
constexpr int kMargin = 6;
const TRect kButtonRect{0, 0, 120, 32};
const TRect kBarRect{0, 0, 1920, 40};
const TRect kFadeRect{0, 0, 200, 40};
constexpr int kBarTile = 40;
constexpr int kBarEdge = 10;

const QStringList kPreloadFiles{
    QStringLiteral("Controls.xml"),    QStringLiteral("Main.xml"),
    QStringLiteral("SkinForm.xml"),    QStringLiteral("Player.xml"),
    QStringLiteral("Editor.xml"),      QStringLiteral("Output.xml"),
    QStringLiteral("FormatImage.xml"), QStringLiteral("ProfileIcons.xml")};

// A button face: a dark border, a lighter face with a vertical gradient; the corners are
// fuchsia (keyed) or fade out (alpha).
QImage ButtonImage(bool keyed, bool alpha) {
    QImage image(kButtonSide, kButtonSide, QImage::Format_ARGB32);
    for (int y = 0; y < kButtonSide; ++y)
        for (int x = 0; x < kButtonSide; ++x) {
            const bool border = x == 0 || y == 0 || x == kButtonSide - 1 || y == kButtonSide - 1;
            const bool corner = (x < 2 || x >= kButtonSide - 2) && (y < 2 || y >= kButtonSide - 2);
            QRgb colour = border ? qRgb(60, 80, 110) : qRgb(200 - y * 2, 215 - y * 2, 235 - y);
            if (corner && keyed) colour = qRgb(255, 0, 255);
            if (alpha) colour = (colour & 0xFFFFFF) | (corner ? 0x40000000u : 0xFF000000u);
            image.setPixel(x, y, colour);
        }
    return image;
}

// The bar: fixed ends and a middle column that repeats.
QImage BarImage() {
    QImage image(2 * kBarEdge + kBarTile, 40, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(40 + x * 3, 90 + y, 160 - (x % 7) * 4));
    return image;
}

QString SkinFile() {
    return QStringLiteral(
        R"(<Skin><Item name="BenchButton">
  <Part id="0"><Graphic Name="button.bmp"/><State Width="32" Height="32"><Margins Left="6" Top="6" Right="6" Bottom="6"/></State></Part>
  <Part id="1" TransparentColor="clFuchsia"><Graphic Name="keyed.bmp"/><State Width="32" Height="32"><Margins Left="6" Top="6" Right="6" Bottom="6"/></State></Part>
  <Part id="2" TransparentMode="Alpha"><Graphic Name="alpha.png"/><State Width="32" Height="32"><Margins Left="6" Top="6" Right="6" Bottom="6"/></State></Part>
</Item>
<Item name="BenchBar"><Part FillMode="HCenterTile"><Graphic Name="bar.bmp"/>
  <State Width="60" Height="40"><Margins Left="10" Right="10"/></State></Part></Item></Skin>)");
}

// The scratch skin folder with the button and bar images, made once.
const QString& ScratchSkin() {
    static QTemporaryDir folder;
    static const bool written = [] {
        ButtonImage(false, false)
            .convertToFormat(QImage::Format_RGB888)
            .save(folder.filePath(QStringLiteral("button.bmp")));
        ButtonImage(true, false)
            .convertToFormat(QImage::Format_RGB888)
            .save(folder.filePath(QStringLiteral("keyed.bmp")));
        ButtonImage(false, true).save(folder.filePath(QStringLiteral("alpha.png")));
        BarImage().save(folder.filePath(QStringLiteral("bar.bmp")));
        QFile file(folder.filePath(QStringLiteral("Controls.xml")));
        return file.open(QIODevice::WriteOnly) && file.write(SkinFile().toUtf8()) > 0;
    }();
    static const QString path = written ? folder.path() : QString();
    return path;
}

// The imaging and skin units around one measure, with the engine on a skin folder.
class TSkinScope {
public:
    explicit TSkinScope(const QString& folder, const QStringList& preload) {
        SkinEngine()->SetPreloadList(preload);
        SkinEngine()->SetSkinFolder(folder);
    }
    TKQSkinEngine& Engine() { return *SkinEngine(); }

private:
    TImagingUnits m_imaging;
    TSkinUnits m_skin;
};

TBitmap& Target(const TRect& rect) {
    static TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(rect.right, rect.bottom);
    return bitmap;
}

void ButtonState(benchmark::State& state, int part) {
    TSkinScope scope(ScratchSkin(), {QStringLiteral("Controls")});
    TSkinItemState* skin =
        scope.Engine().FindPart(QStringLiteral("BenchButton"), part)->GetState(0);
    TBitmap& target = Target(kButtonRect);
    for (auto _ : state) benchmark::DoNotOptimize(skin->Draw(target.Canvas(), kButtonRect));
    bench::GoalRatio(state, 1.0);
}
BENCHMARK_CAPTURE(ButtonState, opaque, 0)->Name("SkinButton120x32_opaque/ours");
BENCHMARK_CAPTURE(ButtonState, keyed, 1)->Name("SkinButton120x32_keyed/ours");
BENCHMARK_CAPTURE(ButtonState, alpha, 2)->Name("SkinButton120x32_alpha/ours");

void ButtonState_Fusion(benchmark::State& state) {
    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    QImage target(kButtonRect.right, kButtonRect.bottom, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionButton option;
    option.rect = QRect(0, 0, kButtonRect.right, kButtonRect.bottom);
    option.state = QStyle::State_Enabled | QStyle::State_Raised;
    for (auto _ : state) {
        QPainter painter(&target);
        style->drawControl(QStyle::CE_PushButton, &option, &painter);
    }
    bench::Anchor(state, "QStyle::drawControl(CE_PushButton), Fusion");
}
BENCHMARK(ButtonState_Fusion)->Name("SkinButton120x32_opaque/anchor");
BENCHMARK(ButtonState_Fusion)->Name("SkinButton120x32_keyed/anchor");
BENCHMARK(ButtonState_Fusion)->Name("SkinButton120x32_alpha/anchor");

void TiledBar(benchmark::State& state) {
    TSkinScope scope(ScratchSkin(), {QStringLiteral("Controls")});
    TSkinItemState* skin = scope.Engine().FindPart(QStringLiteral("BenchBar"), 0)->GetState(0);
    TBitmap& target = Target(kBarRect);
    for (auto _ : state) benchmark::DoNotOptimize(skin->Draw(target.Canvas(), kBarRect));
    bench::GoalRatio(state, 1.5);
}
BENCHMARK(TiledBar)->Name("SkinHCenterTile1920x40/ours");

void TiledBar_Qt(benchmark::State& state) {
    const QPixmap tile = QPixmap::fromImage(BarImage().copy(kBarEdge, 0, kBarTile, 40));
    QImage target(kBarRect.right, kBarRect.bottom, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawTiledPixmap(QRect(0, 0, kBarRect.right, kBarRect.bottom), tile);
    }
    bench::Anchor(state, "QPainter::drawTiledPixmap");
}
BENCHMARK(TiledBar_Qt)->Name("SkinHCenterTile1920x40/anchor");

std::uint64_t FrozenTicks() {
    return 1000;
}

void FadeFrame(benchmark::State& state) {
    TSkinScope scope(ScratchSkin(), {QStringLiteral("Controls")});
    SetSkinTickSource(FrozenTicks);
    TSkinItemPart* part = scope.Engine().FindPart(QStringLiteral("BenchButton"), 2);
    TBitmap& target = Target(kFadeRect);
    TSkinFadeAnimator fade(nullptr, true);
    // The normal look, then the hover that starts the fade: both looks are captured; the clock
    // stands still, so every further paint blends them.
    for (const bool hot : {false, true}) {
        fade.SetHotState(true, hot, false, false);
        if (fade.BeginPaint(target.Canvas(), kFadeRect))
            part->GetState(0)->Draw(target.Canvas(), kFadeRect);
        fade.EndPaint(true);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(fade.BeginPaint(target.Canvas(), kFadeRect));
        fade.EndPaint(true);
    }
    SetSkinTickSource(nullptr);
    bench::GoalRatio(state, 1.0);
}
BENCHMARK(FadeFrame)->Name("SkinFadeFrame200x40/ours");

void FadeFrame_Qt(benchmark::State& state) {
    const QImage look = ButtonImage(false, true).scaled(kFadeRect.right, kFadeRect.bottom);
    QImage target(kFadeRect.right, kFadeRect.bottom, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setOpacity(0.5);
        painter.drawImage(0, 0, look);
    }
    bench::Anchor(state, "QPainter::drawImage at opacity 0.5");
}
BENCHMARK(FadeFrame_Qt)->Name("SkinFadeFrame200x40/anchor");

void ReloadDefaultSkin(benchmark::State& state) {
    TSkinScope scope(QStringLiteral(SHIPPED_SKIN), kPreloadFiles);
    for (auto _ : state) scope.Engine().Reload();
    state.counters["items"] = scope.Engine().ItemCount();
    bench::GoalRatio(state, 4.0);
    bench::GoalMilliseconds(state, 30.0);
}
BENCHMARK(ReloadDefaultSkin)->Name("SkinReloadDefault/ours")->Unit(benchmark::kMillisecond);

void ReloadDefaultSkin_Qt(benchmark::State& state) {
    for (auto _ : state) {
        std::int64_t tokens = 0;
        for (const QString& name : kPreloadFiles) {
            QFile file(QStringLiteral(SHIPPED_SKIN "/") + name);
            if (!file.open(QIODevice::ReadOnly)) continue;
            QXmlStreamReader reader(&file);
            while (!reader.atEnd()) tokens += reader.readNext() == QXmlStreamReader::StartElement;
        }
        benchmark::DoNotOptimize(tokens);
    }
    bench::Anchor(state, "QXmlStreamReader over the same files");
}
BENCHMARK(ReloadDefaultSkin_Qt)->Name("SkinReloadDefault/anchor")->Unit(benchmark::kMillisecond);

}  // namespace
