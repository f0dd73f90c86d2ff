// The forms under a compositing manager (xcompmgr, started by the tests on the X server they run
// on; its path comes in XCOMPMGR): the wait window keeps its per-pixel alpha in a window of 32
// bits with no shape, and the hint window and the base form fade in (their opacity grows to
// whole) where they slide or appear at once without one.
#include <QProcess>
#include <memory>
#include <vector>

#include "FormXvfbFixture.h"
#include "kqcontrols/KQBaseForm.h"
#include "kqcontrols/KQHintWindow.h"
#include "kqcontrols/KQWaitForm.h"
#include "kqcontrols/KQWindowSystem.h"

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

TEST_F(CompositedTest, TheWaitWindowKeepsItsAlphaInAnUnshapedWindowOf32Bits) {
    TWaitForm form(nullptr);
    ASSERT_GT(form.Width(), 0);
    form.SetBounds(200, 200, form.Width(), form.Height());
    form.Show();
    ASSERT_TRUE(WaitPlaced(form));
    EXPECT_TRUE(form.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(ServerDepth(form), 32);
    EXPECT_TRUE(form.mask().isEmpty());
    EXPECT_EQ(ServerShape(form), QRegion(QRect(QPoint(0, 0), form.size())));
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
