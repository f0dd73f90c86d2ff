/*
 * Tests how TMPVCroper keeps a crop rectangle in source pixels while it is shown and dragged in
 * window pixels, together with the display-size function that feeds it. Expectations are literal
 * rectangles worked out from the letterbox scale. Some tests call the croper directly; the last
 * two send mouse messages to the view and to a handle, so the whole drag path runs. Event counts
 * start when the fixture's listener is attached, which makes the order of set-up and Listen
 * matter.
 */
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "vcl/Cursors.h"

// How gtest shows a crop rectangle: width x height + left + top.
[[maybe_unused]] static void PrintTo(const TMPVCropRect& r, std::ostream* out) {
    *out << r.Width << "x" << r.Height << "+" << r.Left << "+" << r.Top;
}

namespace {

// Takes the size first and the position second, following TMPVCropRect's field order, so Crop(48,
// 540, 1392, 270) is 48 wide and starts at 1392.
TMPVCropRect Crop(int width, int height, int left, int top) {
    return TMPVCropRect{width, height, left, top};
}

class CroperTest : public PlayerTest {
protected:
    // The crop shown over the view, its events heard: 960 x 540 at (480, 270) of a 1920 x 1080
    // source, 3 source pixels per window pixel; (160, 90) to (480, 270) in the window.
    TMPVCroper& ShownCrop() {
        // The 3:1 scale rests on the fixture's view being 640 x 360: 1920 / 640 = 1080 / 360 = 3,
        // with no letterbox offset. Another view size would invalidate the window coordinates used
        // by the callers.
        TMPVCroper& croper = *player->Croper();
        croper.SetSourceSize(1920, 1080);
        croper.SetCropRect(Crop(960, 540, 480, 270));
        croper.SetVisible(true);
        // Attached last, because SetCropRect fires OnCropChange too; listening earlier would add
        // set-up changes to the counts the drag tests check.
        events.Listen(*player);
        return croper;
    }
};

// The tolerance applies only to a display width slightly above the coded one: 1080 x 16 / 9 = 1920
// is 0.2 % above 1916 and is dropped, but 1.05 % above 1900 and is used.
TEST(VideoDisplaySize, WidensOrHeightensToTheAspectWithAOnePercentTolerance) {
    struct Case {
        int width, height, x, y;
        QSize expected;
    };
    const Case cases[] = {
        {720, 480, 16, 9, QSize(853, 480)},      // 16 x 480 / 9 = 853.3
        {640, 480, 4, 3, QSize(640, 480)},       // display width = coded width
        {720, 480, 4, 3, QSize(640, 480)},       // narrower than coded: a real change of shape
        {1916, 1080, 16, 9, QSize(1916, 1080)},  // 1920 is less than 1 % above 1916
        {1900, 1080, 16, 9, QSize(1920, 1080)},  // 1920 is more than 1 % above 1900
        {480, 720, 9, 16, QSize(480, 853)},      // x <= y: the height follows
        {720, 576, 0, 0, QSize(720, 576)},      {720, 576, 16, 0, QSize(720, 576)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoDisplaySize(c.width, c.height, c.x, c.y), c.expected)
            << c.width << "x" << c.height << " at " << c.x << ":" << c.y;
}

TEST_F(CroperTest, TheCropSourceComesFromTheVideoDescription) {
    // The coded 720 x 480 is widened to 480 x 16 / 9 = 853 before it reaches the croper, so crop
    // coordinates count display pixels, not coded ones.
    ASSERT_TRUE(player->OpenStreams(Video(720, 480, 16, 9).Get(), nullptr));
    EXPECT_EQ(player->Croper()->SourceWidth(), 853);
    EXPECT_EQ(player->Croper()->SourceHeight(), 480);
    EXPECT_EQ(player->Croper()->GetCropRect(), Crop(853, 480, 0, 0));

    player->SetCropSourceSize(QSize(1080, 1920), true);
    EXPECT_EQ(player->Croper()->SourceWidth(), 1920);
    EXPECT_EQ(player->Croper()->SourceHeight(), 1080);
}

TEST_F(CroperTest, TheSourceIsLetterboxedIntoTheView) {
    struct Case {
        int viewWidth, viewHeight, sourceWidth, sourceHeight;
        int offsetX, offsetY;
    };
    const Case cases[] = {
        {640, 360, 1920, 1080, 0, 0},
        {640, 360, 640, 480, 80, 0},     // (640 - 480) / 2
        {640, 360, 1080, 1920, 219, 0},  // round(437.5) = 438, halved
        {400, 400, 1920, 1080, 0, 87},   // (400 - 225) = 175, halved
    };
    TMPVCroper& croper = *player->Croper();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewWidth << "x" << c.viewHeight << " showing "
                                        << c.sourceWidth << "x" << c.sourceHeight);
        player->ResizeView(c.viewWidth, c.viewHeight);
        // A new source size also resets the crop to the whole source, so no case inherits the
        // previous one's rectangle.
        croper.SetSourceSize(c.sourceWidth, c.sourceHeight);
        EXPECT_EQ(croper.OffsetX(), c.offsetX);
        EXPECT_EQ(croper.OffsetY(), c.offsetY);
        // The scale comes from the halved, whole-pixel offsets, not from the ideal fit, so the two
        // directions can differ slightly. For 1920 x 1080 in 400 x 400, the offset 87 leaves 400 -
        // 174 = 226 rows, giving 1080 / 226 vertically against 1920 / 400 horizontally.
        EXPECT_DOUBLE_EQ(croper.ScaleX(), double(c.sourceWidth) / (c.viewWidth - 2 * c.offsetX));
        EXPECT_DOUBLE_EQ(croper.ScaleY(), double(c.sourceHeight) / (c.viewHeight - 2 * c.offsetY));
        EXPECT_EQ(croper.GetCropRect(), Crop(c.sourceWidth, c.sourceHeight, 0, 0));
        const TRect shown = croper.WindowRect();
        EXPECT_EQ(shown.left, c.offsetX);
        EXPECT_EQ(shown.top, c.offsetY);
        EXPECT_EQ(shown.right, c.viewWidth - c.offsetX);
        EXPECT_EQ(shown.bottom, c.viewHeight - c.offsetY);
    }
}

TEST_F(CroperTest, LinesAndHandlesSitOnTheCropsEdgesAndPoints) {
    TMPVCroper& croper = ShownCrop();
    // Right and bottom bounds are exclusive, so the right line covers column 479 and the bottom
    // line row 269: all four strips lie inside the crop.
    const TRect lines[4] = {Rect(160, 90, 161, 270), Rect(160, 90, 480, 91),
                            Rect(479, 90, 480, 270), Rect(160, 269, 480, 270)};
    for (int type = 0; type < 4; ++type) {
        // A line is null when the view has no window, so the test must stop here before
        // dereferencing it.
        ASSERT_NE(croper.Line(type), nullptr);
        const TRect bounds = croper.Line(type)->BoundsRect();
        EXPECT_TRUE(bounds.left == lines[type].left && bounds.top == lines[type].top &&
                    bounds.right == lines[type].right && bounds.bottom == lines[type].bottom)
            << "line " << type;
        EXPECT_TRUE(croper.Line(type)->Visible());
    }
    const QPoint points[8] = {{160, 90},  {320, 90},  {480, 90},  {160, 180},
                              {480, 180}, {160, 270}, {320, 270}, {480, 270}};
    const TCursor cursors[8] = {crSizeNWSE, crSizeNS,   crSizeNESW, crSizeWE,
                                crSizeWE,   crSizeNESW, crSizeNS,   crSizeNWSE};
    for (int type = 0; type < 8; ++type) {
        TMPVResizeHandler* handler = croper.Handler(type);
        ASSERT_NE(handler, nullptr);
        // Half of the 8-pixel handle lies on each side of its point, hence the 4.
        EXPECT_EQ(handler->Left(), points[type].x() - 4) << "handle " << type;
        EXPECT_EQ(handler->Top(), points[type].y() - 4) << "handle " << type;
        EXPECT_EQ(handler->Width(), 8);
        EXPECT_EQ(handler->Height(), 8);
        EXPECT_EQ(handler->Cursor(), cursors[type]) << "handle " << type;
    }
    croper.SetVisible(false);
    EXPECT_FALSE(croper.Handler(0)->Visible());
}

TEST_F(CroperTest, MoveByStaysInsideTheSource) {
    struct Case {
        int dx, dy;
        TMPVCropRect expected;
    };
    const Case cases[] = {
        {10, 5, Crop(960, 540, 510, 285)},
        {-1000, 0, Crop(960, 540, 0, 270)},
        {1000, 1000, Crop(960, 540, 960, 540)},
    };
    TMPVCroper& croper = *player->Croper();
    croper.SetSourceSize(1920, 1080);
    events.Listen(*player);
    for (const Case& c : cases) {
        // Each case starts from the same rectangle. This call fires OnCropChange, not
        // OnCropChanging, so the three changings counted below come from MoveBy alone, clamped
        // moves included.
        croper.SetCropRect(Crop(960, 540, 480, 270));
        croper.MoveBy(c.dx, c.dy);
        EXPECT_EQ(croper.GetCropRect(), c.expected) << c.dx << "," << c.dy;
    }
    EXPECT_EQ(events.cropChangings, 3);
}

// Window travel is multiplied by 3, then limited by the minimum and the source edge. Handle 0
// moved by 1000 stops at width 48 with the right edge still at 1440, so left is 1392. With the
// ratio kept, -30 gives width 960 + 90 = 1050, height 1050 x 9 / 16 = 591 and top 810 - 591 = 219.
TEST_F(CroperTest, ResizeByMovesTheHandlesEdgesWithinTheSourceAndTheRatio) {
    struct Case {
        int type, dx, dy;
        bool keepRatio;
        TMPVCropRect expected;
    };
    // From 960 x 540 at (480, 270) of 1920 x 1080, 3 source pixels per window pixel; the
    // minimum is 48 source pixels.
    const Case cases[] = {
        {7, 10, 10, false, Crop(990, 570, 480, 270)},
        {0, 10, 20, false, Crop(930, 480, 510, 330)},
        {0, 1000, 0, false, Crop(48, 540, 1392, 270)},
        {4, 1000, 0, false, Crop(1440, 540, 480, 270)},
        {1, 0, -200, false, Crop(960, 810, 480, 0)},
        {6, 0, -1000, false, Crop(960, 48, 480, 270)},
        // 16:9, top-left: the height follows the width, the bottom-right corner stays.
        {0, -30, -30, true, Crop(1050, 591, 390, 219)},
        {0, -1000, -1000, true, Crop(1440, 810, 0, 0)},
        {0, 60, 60, true, Crop(780, 439, 660, 371)},
        // 16:9, other handles.
        {4, 30, 0, true, Crop(1050, 591, 480, 270)},
        {6, 0, 300, true, Crop(1440, 810, 480, 270)},
    };
    TMPVCroper& croper = *player->Croper();
    croper.SetSourceSize(1920, 1080);
    croper.SetRatio(16.0 / 9.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "handle " << c.type << " by " << c.dx << "," << c.dy
                                        << (c.keepRatio ? " keeping 16:9" : ""));
        // The ratio is released before the reset so that it cannot reshape the starting rectangle.
        croper.SetKeepRatio(false);
        croper.SetCropRect(Crop(960, 540, 480, 270));
        croper.SetKeepRatio(c.keepRatio);
        // The start is already 16:9, so switching the ratio on must leave it alone; otherwise the
        // expected results would begin from a different rectangle.
        ASSERT_EQ(croper.GetCropRect(), Crop(960, 540, 480, 270));
        croper.ResizeBy(c.type, c.dx, c.dy);
        const TMPVCropRect crop = croper.GetCropRect();
        EXPECT_EQ(crop, c.expected);
        if (c.keepRatio && c.type == 0) {
            // The opposite corner must hold exactly even after the height is rounded: 480 + 960 =
            // 1440 and 270 + 540 = 810.
            EXPECT_EQ(crop.Left + crop.Width, 1440);
            EXPECT_EQ(crop.Top + crop.Height, 810);
        }
    }
}

TEST_F(CroperTest, ATopLeftDragKeepingTheRatioStaysInsideTheSource) {
    TMPVCroper& croper = *player->Croper();
    croper.SetSourceSize(1920, 1080);
    croper.SetCropRect(Crop(480, 270, 1200, 300));
    croper.SetRatio(16.0 / 9.0);
    croper.SetKeepRatio(true);
    // The width grows to 1380: its height (776) does not fit above the bottom edge at 570.
    croper.ResizeBy(0, -300, 0);
    // The height is capped at 570, which brings the width back to 570 x 16 / 9 = 1013. The right
    // edge stays at 1200 + 480 = 1680, so left becomes 667.
    EXPECT_EQ(croper.GetCropRect(), Crop(1013, 570, 667, 0));
}

TEST_F(CroperTest, SettingTheRatioWhileKeepingItReshapesTheCrop) {
    TMPVCroper& croper = *player->Croper();
    croper.SetSourceSize(1920, 1080);
    croper.SetKeepRatio(true);
    // The ratio is still 0 here, which means free, so keeping it changes nothing until a real
    // ratio is set.
    EXPECT_EQ(croper.GetCropRect(), Crop(1920, 1080, 0, 0));
    croper.SetRatio(4.0 / 3.0);
    // The full height stays and the width shrinks to fit: 1080 x 4 / 3 = 1440.
    EXPECT_EQ(croper.GetCropRect(), Crop(1440, 1080, 0, 0));
}

TEST_F(CroperTest, SettersClampToTheSourceAndFireWhileEventsAreEnabled) {
    TMPVCroper& croper = *player->Croper();
    croper.SetSourceSize(1920, 1080);
    events.Listen(*player);
    croper.SetLeft(5000);
    // Moving the left edge gives up width rather than stopping at the old size: left is limited to
    // 1920 - 48 = 1872, leaving the 48-pixel minimum. Moving it back to 100 does not restore the
    // lost width.
    EXPECT_EQ(croper.GetCropRect(), Crop(48, 1080, 1872, 0));
    croper.SetLeft(100);
    croper.SetWidth(10);
    EXPECT_EQ(croper.GetCropRect(), Crop(48, 1080, 100, 0));
    croper.SetWidth(5000);
    EXPECT_EQ(croper.GetCropRect(), Crop(1820, 1080, 100, 0));
    croper.SetTop(-5);
    croper.SetHeight(5000);
    EXPECT_EQ(croper.GetCropRect(), Crop(1820, 1080, 100, 0));
    croper.SetTop(1000);
    EXPECT_EQ(croper.GetCropRect(), Crop(1820, 80, 100, 1000));
    // One event per setter call, including SetTop(-5) and SetHeight(5000), which clamp to the
    // values already held.
    EXPECT_EQ(events.cropChanges, 7);

    croper.SetEventsEnabled(false);
    croper.SetCropRect(Crop(200, 100, 10, 10));
    EXPECT_EQ(croper.GetCropRect(), Crop(200, 100, 10, 10));
    // Disabled events silence the notification only; the rectangle above was still changed.
    EXPECT_EQ(events.cropChanges, 7);
}

TEST_F(CroperTest, DraggingInsideTheCropOnTheViewMovesIt) {
    TMPVCroper& croper = ShownCrop();
    TControl* view = View();
    // A press outside the crop starts no drag, so the move and release after it must have no
    // effect either.
    view->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));  // outside the crop
    view->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 20));
    view->Perform(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(events.cropBegins, 0);
    EXPECT_EQ(croper.GetCropRect(), Crop(960, 540, 480, 270));

    view->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
    view->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(210, 160));
    view->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(215, 160));
    view->Perform(WM_LBUTTONUP, 0, MAKELPARAM(215, 160));
    // Total travel is 15 by 10 window pixels, so the crop shifts by 45 and 30 source pixels; its
    // size is untouched.
    EXPECT_EQ(croper.GetCropRect(), Crop(960, 540, 525, 300));
    EXPECT_EQ(events.cropBegins, 1);
    EXPECT_EQ(events.cropChangings, 2);
    EXPECT_EQ(events.cropChanges, 1);
    EXPECT_EQ(events.cropEnds, 1);

    // A press and release without a move changes nothing.
    view->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 150));
    view->Perform(WM_LBUTTONUP, 0, MAKELPARAM(250, 150));
    EXPECT_EQ(events.cropChanges, 1);
    // Every drag ends with OnCropEnd, but OnCropChange needs a rectangle that differs from the one
    // saved at the press.
    EXPECT_EQ(events.cropEnds, 2);
}

TEST_F(CroperTest, DraggingAHandleResizesTheCrop) {
    TMPVCroper& croper = ShownCrop();
    TControl* handler = croper.Handler(7);
    handler->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    EXPECT_EQ(events.cropBegins, 1);
    // Coordinates are relative to the handle: from (4, 4) to (14, 9) is 10 by 5 window pixels,
    // adding 30 to the width and 15 to the height.
    handler->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(14, 9));
    EXPECT_EQ(croper.GetCropRect(), Crop(990, 555, 480, 270));
    // The handle followed the corner: the press point is under the mouse again.
    EXPECT_EQ(handler->Left(), 476 + 10);
    // The handle has moved with the corner, so the unmoved mouse is now at (4, 4) in its client
    // area.
    handler->Perform(WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    EXPECT_EQ(events.cropChanges, 1);
    EXPECT_EQ(events.cropEnds, 1);
}

}  // namespace
