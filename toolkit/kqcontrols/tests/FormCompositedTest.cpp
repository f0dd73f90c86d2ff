// The forms under a compositing manager (xcompmgr, started by the tests on the X server they run
// on; its path comes in XCOMPMGR): the wait window keeps its per-pixel alpha in a window of 32
// bits with no shape, and the hint window and the base form fade in (their opacity grows to
// whole) where they slide or appear at once without one.
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "FormXvfbFixture.h"
#include "kqcontrols/KQBaseForm.h"
#include "kqcontrols/KQHintWindow.h"
#include "kqcontrols/KQWaitForm.h"
#include "kqcontrols/KQWindowSystem.h"
#include "vcl/Graphics.h"

namespace formxvfb {
namespace {

class CompositedTest : public FormXvfbTest {
protected:
    static void TearDownTestSuite() {
        if (!s_compositor) return;
        s_compositor->terminate();
        s_compositor->waitForFinished(kWaitMs);
        s_compositor.reset();
    }

    void SetUp() override {
        FormXvfbTest::SetUp();
        const QString program = qEnvironmentVariable("XCOMPMGR");
        if (program.isEmpty()) GTEST_SKIP() << "no compositing manager given (XCOMPMGR)";
        if (!s_compositor) {
            s_compositor = std::make_unique<QProcess>();
            // Its complaints about windows that went away are not the tests' business.
            s_compositor->setStandardOutputFile(QProcess::nullDevice());
            s_compositor->setStandardErrorFile(QProcess::nullDevice());
            s_compositor->start(program, {});
            ASSERT_TRUE(s_compositor->waitForStarted(kWaitMs)) << program.toStdString();
        }
        ASSERT_TRUE(Until([] { return CompositorRunning(); }));
        ASSERT_FALSE(WindowManagerRunning());
    }

    static std::unique_ptr<QProcess> s_compositor;
};

std::unique_ptr<QProcess> CompositedTest::s_compositor;

// The wait window's frames as it draws them (on transparent black): a pixel transparent in every
// frame and one opaque in every frame, in window coordinates.
struct TFramePixels {
    std::optional<QPoint> transparent;
    std::optional<QPoint> opaque;
};

TFramePixels FramePixels(TWaitForm& form) {
    const int width = form.Images()->Width();
    const int height = form.Images()->Height();
    std::vector<int> alphaMin(std::size_t(width * height), 255);
    std::vector<int> alphaMax(std::size_t(width * height), 0);
    for (int index = 0; index < form.Images()->Count(); ++index) {
        TBitmap frame;
        frame.SetPixelFormat(pf32bit);
        frame.SetSize(width, height);
        for (int y = 0; y < height; ++y) std::memset(frame.ScanLine(y), 0, std::size_t(width) * 4);
        form.Images()->Draw(frame.Canvas(), 0, 0, index);
        for (int y = 0; y < height; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(frame.ScanLine(y));
            for (int x = 0; x < width; ++x) {
                const std::size_t at = std::size_t(y * width + x);
                alphaMin[at] = std::min(alphaMin[at], int(row[x * 4 + 3]));
                alphaMax[at] = std::max(alphaMax[at], int(row[x * 4 + 3]));
            }
        }
    }
    TFramePixels pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y * width + x);
            if (alphaMax[at] == 0 && !pixels.transparent) pixels.transparent = QPoint(x, y);
            if (alphaMin[at] == 255 && !pixels.opaque) pixels.opaque = QPoint(x, y);
        }
    }
    return pixels;
}

// What the screen shows at a point (the compositor's picture).
QRgb ScreenPixel(QPoint screen) {
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, screen.x(), screen.y(), 1, 1).toImage();
    return shot.isNull() ? 0 : shot.pixel(0, 0) | 0xFF000000u;
}

// The wait window is an unshaped window of 32 bits; over a magenta window, the screen shows
// magenta through its transparent pixels and the frame where it is opaque.
TEST_F(CompositedTest, TheWaitWindowShowsWhatLiesBehindItsTransparentPixels) {
    TWaitForm form(nullptr);
    ASSERT_GT(form.Width(), 0);
    const TFramePixels pixels = FramePixels(form);
    ASSERT_TRUE(pixels.transparent && pixels.opaque) << "the skin's animation has no such pixels";
    form.SetPosition(poDesigned);
    form.SetBounds(200, 200, form.Width(), form.Height());

    QWidget backdrop;
    backdrop.setWindowFlags(Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    backdrop.setPalette(palette);
    backdrop.setAutoFillBackground(true);
    backdrop.setGeometry(AsQRect(form.BoundsRect()).adjusted(-20, -20, 20, 20));
    backdrop.show();
    ASSERT_TRUE(WaitPlaced(backdrop));
    form.Show();
    ASSERT_TRUE(WaitPlaced(form));
    EXPECT_TRUE(form.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(ServerDepth(form), 32);
    EXPECT_EQ(ServerShape(form), QRegion(QRect(QPoint(0, 0), form.size())));
    const QRgb magenta = qRgb(255, 0, 255);
    const QPoint behind = form.mapToGlobal(*pixels.transparent);
    const QPoint over = form.mapToGlobal(*pixels.opaque);
    EXPECT_TRUE(
        Until([&] { return ScreenPixel(behind) == magenta && ScreenPixel(over) != magenta; }));
    EXPECT_EQ(ScreenPixel(behind), magenta);
    EXPECT_NE(ScreenPixel(over), magenta);
}

// The opacity of `window` as the server holds it, in [0, 1] (1 without the property), each time
// it changes, until it is whole.
std::vector<double> OpacityUntilWhole(QWidget& window) {
    std::vector<double> seen;
    Until([&] {
        const std::optional<quint32> property = ServerOpacity(window);
        const double opacity = property ? double(*property) / 0xFFFFFFFFu : 1.0;
        if (seen.empty() || seen.back() != opacity) seen.push_back(opacity);
        return opacity == 1.0 && window.windowOpacity() == 1.0;
    });
    return seen;
}

void ExpectFadeIn(const std::vector<double>& seen) {
    ASSERT_FALSE(seen.empty());
    EXPECT_LT(seen.front(), 0.5);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]) << i;
    EXPECT_EQ(seen.back(), 1.0);
}

TEST_F(CompositedTest, TheHintFadesInWithoutAShape) {
    TKQHintWindow hint(nullptr);
    hint.ActivateHint(TRect{200, 300, 300, 320}, QStringLiteral("Fading"));
    ASSERT_EQ(hint.LastAnimation(), TKQHintWindow::saFade);
    EXPECT_TRUE(hint.mask().isEmpty());
    ExpectFadeIn(OpacityUntilWhole(hint));
    EXPECT_EQ(ServerShape(hint), QRegion(QRect(QPoint(0, 0), hint.size())));
}

TEST_F(CompositedTest, AShownFormFadesIn) {
    TBaseForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    form.Show();
    ExpectFadeIn(OpacityUntilWhole(form));
}

}  // namespace
}  // namespace formxvfb
