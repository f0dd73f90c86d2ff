// Full screen on a real X server: the view moves into a frameless window kept on top over the
// whole screen, which cannot be closed, and back onto its panel.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "PlayerFixture.h"
#include "RealEngineFixture.h"

namespace {

class FullScreenTest : public PlayerTest {
protected:
    // Read afresh at each call, because full screen gives the view another parent.
    TWinControl* ViewParent() const { return View()->Parent(); }
};

TEST_F(FullScreenTest, TheViewShowsInAFramelessWindowOnTopOverTheScreen) {
    events.Listen(*player);
    player->SetFullScreen(true);
    EXPECT_TRUE(player->FullScreen());
    EXPECT_EQ(events.fullScreenChanges, 1);
    TWinControl* window = ViewParent();
    // These two are assertions because the lines below use `window` as the full screen window, and
    // would read the panel or a null pointer.
    ASSERT_NE(window, panel);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Parent(), nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(GetWindowLong(window->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->Width(), screen.width());
    EXPECT_EQ(window->Height(), screen.height());
    EXPECT_EQ(View()->Width(), window->ClientWidth());
    EXPECT_EQ(View()->Height(), window->ClientHeight());

    // Closing is ignored.
    window->close();
    // Closing is tried by Qt's own call and by the system command; the queue is then run, so that
    // a close put off until later would show as well.
    window->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
    DeliverPosted();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(player->FullScreen());

    // Esc leaves: the view is back on the panel where it was.
    View()->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(player->FullScreen());
    // One change on entering and one on leaving.
    EXPECT_EQ(events.fullScreenChanges, 2);
    EXPECT_EQ(ViewParent(), panel);
    EXPECT_EQ(View()->Left(), 0);
    EXPECT_EQ(View()->Top(), 0);
    EXPECT_EQ(View()->Width(), kViewWidth);
    EXPECT_EQ(View()->Height(), kViewHeight);
}

TEST_F(FullScreenTest, ADoubleClickTogglesOrOnlyLeaves) {
    events.Listen(*player);
    View()->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(player->FullScreen());
    View()->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(player->FullScreen());

    // With the setting off, a double click no longer enters full screen, but still leaves it when
    // it was entered by other means.
    player->SetDblClickFullScreen(false);
    View()->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(player->FullScreen());
    player->SetFullScreen(true);
    View()->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(player->FullScreen());
    // The first two double clicks make two changes, SetFullScreen(true) the third and the last
    // double click the fourth. The double click at normal size with the setting off adds none.
    EXPECT_EQ(events.fullScreenChanges, 4);
}

TEST_F(FullScreenTest, TheCropFollowsTheViewIntoFullScreen) {
    TMPVCroper& croper = *player->Croper();
    // The source has the shape of the view (1920 / 640 = 1080 / 360 = 3), so the crop's edges can
    // be expected at the view's edges.
    croper.SetSourceSize(1920, 1080);
    croper.SetVisible(true);
    player->SetFullScreen(true);
    EXPECT_EQ(croper.Handler(7)->Parent(), View());
    const TRect shown = croper.WindowRect();
    // The right and bottom edges meet the client area only with the crop's offset added.
    EXPECT_EQ(shown.right + croper.OffsetX(), View()->ClientWidth());
    EXPECT_EQ(shown.bottom + croper.OffsetY(), View()->ClientHeight());
    player->SetFullScreen(false);
    EXPECT_EQ(croper.WindowRect().right, kViewWidth);
    EXPECT_EQ(croper.WindowRect().bottom, kViewHeight);
}

TEST_F(FullScreenTest, DestroyingThePlayerInFullScreenPutsTheViewBack) {
    player->SetFullScreen(true);
    // Taken before the reset, because View() asks the player for its handle.
    TControl* view = View();
    player.reset();
    // The fixture's reference keeps the fake engine alive, and with it the view, so the parent can
    // still be read after the player is gone.
    EXPECT_EQ(engine->view.data(), view);
    EXPECT_EQ(view->Parent(), panel);
}

using RealFullScreenTest = RealEngineFixture;

TEST_F(RealFullScreenTest, TheEnginesFrameWindowKeepsItsHandleInFullScreen) {
    const HWND view = player->ViewHandle();
    ASSERT_NE(host.FrameWindow(view), nullptr);
    player->SetFullScreen(true);
    ASSERT_TRUE(player->FullScreen());
    // Looked up by the handle taken before the switch: finding a window shows that the move did
    // not give it a new handle.
    TVideoWindow* window = host.FrameWindow(view);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->Parent(), panel);
    EXPECT_EQ(window->Width(), QGuiApplication::primaryScreen()->geometry().width());
    player->SetFullScreen(false);
    // The way back must keep the very same window object, not just a window under the same handle.
    ASSERT_EQ(host.FrameWindow(view), window);
    EXPECT_EQ(window->Parent(), panel);
    EXPECT_EQ(window->Width(), kViewWidth);
}

}  // namespace
