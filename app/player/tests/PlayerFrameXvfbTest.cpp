// The frame in full screen on a real X server: the control bar lies over the bottom of the view,
// slides out when the mouse leaves its place and back in when the mouse returns, and comes home
// when full screen ends, from the button or by activating the program again; a frame destroyed in
// full screen gives the program its activation handler back.
#include <gtest/gtest.h>

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "PlayerFrameFixture.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinButton.h"
#include "vcl/Application.h"

namespace playertest {
namespace {

struct ActivationListener {
    int calls = 0;
    void Activated(TObject*) { ++calls; }
};

class PlayerFrameXvfbTest : public PlayerFrameFixture {
protected:
    PlayerFrameXvfbTest() {
        // The program is active, as it is when the user asks for full screen.
        host->Show();
        host->activateWindow();
        EXPECT_TRUE(
            RunUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
        Application->OnActivate = TNotifyEvent(&program, &ActivationListener::Activated);
        Open(10.0);
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    }
    ~PlayerFrameXvfbTest() override { Application->OnActivate = {}; }

    void EnterFullScreen() {
        frame->btnFullScreenClick(frame->btnFullScreen);
        ASSERT_TRUE(frame->MediaPlayer()->FullScreen());
        ASSERT_TRUE(frame->FullScreenShown());
    }
    // The bar's place over the bottom of the view, in the view's client coordinates.
    QRect BarPlace() const {
        TWinControl* view = engine->view;
        return QRect(0, view->ClientHeight() - 36, view->ClientWidth(), 36);
    }
    QRect BarBounds() const {
        const TKQPanel* bar = frame->pnlPlayerBar;
        return QRect(bar->Left(), bar->Top(), bar->Width(), bar->Height());
    }
    void ExpectBarHome() {
        TKQPanel* bar = frame->pnlPlayerBar;
        EXPECT_FALSE(frame->FullScreenShown());
        EXPECT_EQ(bar->Parent(), frame->pnlPlayer);
        EXPECT_EQ(bar->Align(), alBottom);
        EXPECT_TRUE(bar->Visible());
        EXPECT_TRUE(bar->Transparent());
        EXPECT_EQ(frame->pnlPlayView->Align(), alClient);
        EXPECT_EQ(frame->btnFullScreen->SkinName(), QStringLiteral("BtnFullScreen"));
        EXPECT_EQ(frame->btnFullScreen->Hint(), QStringLiteral("Full Screen"));
        // The program's own activation handler is back.
        const int before = program.calls;
        Application->OnActivate(Application);
        EXPECT_EQ(program.calls, before + 1);
    }

    ActivationListener program;
};

TEST_F(PlayerFrameXvfbTest, TheBarLiesOverTheBottomOfTheViewUntilTheButtonEndsFullScreen) {
    EnterFullScreen();
    TKQPanel* bar = frame->pnlPlayerBar;
    EXPECT_EQ(bar->Parent(), engine->view.data());
    EXPECT_FALSE(bar->Transparent());
    EXPECT_EQ(BarBounds(), BarPlace());
    EXPECT_EQ(BarPlace().width(), QGuiApplication::primaryScreen()->geometry().width());
    EXPECT_EQ(frame->pnlPlayView->Align(), alNone);
    EXPECT_EQ(frame->btnFullScreen->SkinName(), QStringLiteral("BtnExitFullScreen"));
    EXPECT_EQ(frame->btnFullScreen->Hint(), QStringLiteral("Exit Full Screen"));

    frame->btnFullScreenClick(frame->btnFullScreen);
    EXPECT_FALSE(frame->MediaPlayer()->FullScreen());
    ExpectBarHome();
    EXPECT_EQ(bar->Width(), frame->pnlPlayer->ClientWidth() - 12);
}

TEST_F(PlayerFrameXvfbTest, TheBarSlidesOutWhenTheMouseLeavesItAndBackWhenItReturns) {
    EnterFullScreen();
    TKQPanel* bar = frame->pnlPlayerBar;
    ASSERT_TRUE(RunUntil([bar] { return !bar->Visible(); }));
    const QRect place = BarPlace();
    EXPECT_EQ(BarBounds(), place.translated(0, place.height()));

    QCursor::setPos(engine->view->ClientToScreen(place.center()));
    ASSERT_TRUE(RunUntil([&] { return bar->Visible() && BarBounds() == place; }));
    // While the mouse stays on it, it stays.
    QTest::qWait(2 * TfraPlayer::kBarTimerPeriod);
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(BarBounds(), place);
}

TEST_F(PlayerFrameXvfbTest, ActivatingTheProgramAgainEndsFullScreen) {
    EnterFullScreen();
    QEvent activate(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &activate);
    EXPECT_FALSE(frame->MediaPlayer()->FullScreen());
    EXPECT_EQ(program.calls, 0);
    ExpectBarHome();
}

TEST_F(PlayerFrameXvfbTest, AFrameDestroyedInFullScreenGivesTheActivationHandlerBack) {
    EnterFullScreen();
    delete frame.data();
    Application->OnActivate(Application);
    EXPECT_EQ(program.calls, 1);
}

}  // namespace
}  // namespace playertest
