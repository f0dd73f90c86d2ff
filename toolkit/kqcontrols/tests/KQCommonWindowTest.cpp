// The toolkit's helpers that work on windows: printing child windows, redrawing the difference of
// two rectangles, window contexts and borders, window coordinates, keyboard cues, the screen's
// density and picture.
#include <gtest/gtest.h>

#include <QRegion>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "ImagingFixtures.h"
#include "kqcontrols/KQCommon.h"
#include "vcltest/PaintedPanel.h"

namespace {

using imagingtest::Section;

using WindowTest = vcltest::AppTest;

// Marks pixels that nothing has painted; the drawing tests compare against it to show where a
// helper stopped.
constexpr COLORREF kWhite = RGB(255, 255, 255);

void ClearWhite(Section& section) {
    section.Fill(0xFFFFFF);
}

// What a child saw when it was asked to print itself.
struct Printed {
    // Tells the children apart, so the order of the log entries shows the order of printing.
    std::string name;
    LPARAM flags;
    // The context's window origin during the call. It is the caller's origin less the child's
    // position, which puts the child's (0, 0) at its place in the parent.
    POINT origin;
    // In the child's own coordinates, because GetClipBox answers in logical units and the origin
    // has already been moved.
    RECT clip;
    // Read while printing, since the value afterwards is a different one when buffering was
    // switched off just for the print.
    bool doubleBuffered;
};

// Stands in for a real child: it records the state of the context it is handed and draws nothing.
class TPrintedChild : public TWinControl {
public:
    // The log is kept by reference and must outlive the control. The parent is passed on as owner
    // too, which is why the tests don't delete these controls.
    TPrintedChild(TWinControl* parent, const char* name, std::vector<Printed>& log, QRect bounds)
        : TWinControl(parent), m_log(log) {
        SetName(name);
        SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        SetParent(parent);
    }
    bool throws = false;

    void WndProc(TMessage& message) override {
        // Other messages take the normal route, so the control still works as a window. WM_PRINT
        // stops here and doesn't reach the inherited handling.
        if (message.Msg != WM_PRINT) return TWinControl::WndProc(message);
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        Printed printed{Name().toStdString(), message.LParam, {}, {}, DoubleBuffered()};
        GetWindowOrgEx(dc, &printed.origin);
        GetClipBox(dc, &printed.clip);
        // Logged before the throw, so a child that fails still leaves its entry for the test to
        // inspect.
        m_log.push_back(printed);
        if (throws) throw std::runtime_error("printing failed");
    }

private:
    std::vector<Printed>& m_log;
};

struct PrintScene {
    // Declared before the form so that it is destroyed after it: the children hold references to
    // it.
    std::vector<Printed> log;
    TForm form{nullptr};
    // The children are created in the order in which their entries are expected in the log.
    TPrintedChild* first = new TPrintedChild(&form, "first", log, QRect(5, 6, 20, 10));
    TPrintedChild* hidden = new TPrintedChild(&form, "hidden", log, QRect(30, 0, 10, 10));
    // A control without a window of its own, placed between the windowed ones.
    TGraphicControl* label = new TGraphicControl(&form);
    TPrintedChild* last = new TPrintedChild(&form, "last", log, QRect(40, 30, 15, 12));

    PrintScene() {
        label->SetParent(&form);
        hidden->SetVisible(false);
        // Gives the tests a setting that must be off during the print and on again afterwards.
        first->SetDoubleBuffered(true);
    }
};

TEST_F(WindowTest, PrintChildControlsPrintsEachWindowedChildAtItsPlace) {
    PrintScene scene;
    Section section(80, -60);
    // A non-zero origin shows that children are placed relative to the caller's origin. The first
    // child, at (5, 6), must see 2 - 5 = -3 and 3 - 6 = -3; code that replaced the origin would
    // give -5 and -6.
    SetWindowOrgEx(section.Dc(), 2, 3, nullptr);
    TMessage message{WM_PRINT, WPARAM(section.Dc()), PRF_CLIENT | PRF_CHECKVISIBLE};
    PrintChildControls(&scene.form, message);

    ASSERT_EQ(scene.log.size(), 2u);
    // The caller's flags are kept, and the child is also told to print its border and erase its
    // background.
    const LPARAM flags = PRF_CLIENT | PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_ERASEBKGND;
    EXPECT_EQ(scene.log[0].name, "first");
    EXPECT_EQ(scene.log[0].flags, flags);
    EXPECT_EQ(scene.log[0].origin.x, 2 - 5);
    EXPECT_EQ(scene.log[0].origin.y, 3 - 6);
    EXPECT_EQ(scene.log[0].clip.right - scene.log[0].clip.left, 20);
    EXPECT_EQ(scene.log[0].clip.bottom - scene.log[0].clip.top, 10);
    EXPECT_FALSE(scene.log[0].doubleBuffered);
    EXPECT_EQ(scene.log[1].name, "last");
    EXPECT_EQ(scene.log[1].origin.x, 2 - 40);
    EXPECT_EQ(scene.log[1].clip.right - scene.log[1].clip.left, 15);
    EXPECT_TRUE(scene.first->DoubleBuffered());

    // Without the visibility check the hidden child prints too, in its place among the others.
    scene.log.clear();
    // The new flags replace the old ones entirely, so the two that were added for the children
    // must be added again.
    message.LParam = PRF_CLIENT;
    PrintChildControls(&scene.form, message);
    ASSERT_EQ(scene.log.size(), 3u);
    EXPECT_EQ(scene.log[1].name, "hidden");
    EXPECT_EQ(scene.log[1].flags, PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);

    // Checked after two complete runs, so a shift left behind by one child would show here.
    POINT origin{};
    GetWindowOrgEx(section.Dc(), &origin);
    EXPECT_EQ(origin.x, 2);
    EXPECT_EQ(origin.y, 3);
}

// The exception reaches the caller and ends the loop, hence a single log entry. Even so the
// origin, the clipping and the child's buffering must be put back on the way out.
TEST_F(WindowTest, PrintChildControlsRestoresTheContextAndBufferingWhenAChildThrows) {
    PrintScene scene;
    scene.first->throws = true;
    Section section(80, -60);
    TMessage message{WM_PRINT, WPARAM(section.Dc()), PRF_CLIENT};
    EXPECT_THROW(PrintChildControls(&scene.form, message), std::runtime_error);
    ASSERT_EQ(scene.log.size(), 1u);
    EXPECT_FALSE(scene.log[0].doubleBuffered);
    EXPECT_TRUE(scene.first->DoubleBuffered());
    POINT origin{};
    GetWindowOrgEx(section.Dc(), &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    RECT clip{};
    GetClipBox(section.Dc(), &clip);
    // The full 80 x 60 surface again, not the 20 x 10 the failed child was clipped to.
    EXPECT_EQ(clip.right, 80);
    EXPECT_EQ(clip.bottom, 60);
}

using WindowScene = vcltest::TPaintedScene;

// B covers A from (10, 10) on, which leaves a strip 50 x 10 at the top and one 10 x 30 at the
// left. TRect takes edges while QRegion takes position and size, so the numbers don't correspond
// one to one.
TEST_F(WindowTest, RedrawRectDifferenceRedrawsThePartOfAOutsideB) {
    WindowScene scene;
    RedrawRectDifference(scene.panel->Handle(), TRect{0, 0, 50, 40}, TRect{10, 10, 70, 60},
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    EXPECT_EQ(scene.panel->paints, 0) << "painted later, not at once";
    ASSERT_TRUE(scene.panel->Painted());
    EXPECT_EQ(scene.panel->painted, QRegion(0, 0, 50, 10) + QRegion(0, 10, 10, 30));

    // With RDW_UPDATENOW the window paints before the call returns.
    RedrawRectDifference(scene.panel->Handle(), TRect{0, 0, 50, 40}, TRect{0, 0, 50, 20},
                         RDW_INVALIDATE | RDW_UPDATENOW);
    // One paint from the earlier step and one made inside this call.
    EXPECT_EQ(scene.panel->paints, 2);
}

TEST_F(WindowTest, WindowBordersAreDrawnOnTheWholeWindowOrInARegion) {
    WindowScene scene;
    const HWND window = scene.panel->Handle();

    // Region handles 0 and 1 stand for the whole window.
    for (const std::uintptr_t plain : {0u, 1u}) {
        // In Win32 messages such as WM_NCPAINT a region handle of 1 means the whole window. It is
        // no real region, so it must not be used as one.
        HDC dc = GetWindowDCEx(window, reinterpret_cast<HRGN>(plain));
        ASSERT_NE(dc, nullptr);
        RECT box{};
        EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
        EXPECT_EQ(box.right, 80);
        EXPECT_EQ(box.bottom, 60);
        EXPECT_EQ(ReleaseDC(window, dc), 1);
    }

    // The last colour forms the outermost ring. The first lies inside it and, with the highlight
    // on, is two pixels thick: red at 0, blue at 1 and 2, and the panel's white from 3 on.
    DrawWindowBorder(window, nullptr, clBlue, true, clRed);
    // A window context starts at the window's corner, border included, so the pixel positions
    // match the ring numbers.
    HDC dc = GetWindowDC(window);
    for (const POINT corner : {POINT{0, 0}, POINT{79, 0}, POINT{0, 59}, POINT{79, 59}})
        EXPECT_EQ(GetPixel(dc, corner.x, corner.y), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 255)) << "the highlight";
    EXPECT_EQ(GetPixel(dc, 78, 58), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 3, 3), kWhite);
    ReleaseDC(window, dc);

    // Through a region (screen coordinates) over the window's top-left corner; the caller keeps
    // the region.
    RECT place{};
    ASSERT_TRUE(GetWindowRect(window, &place));
    // Built from the window's screen position and 15 x 10 in size, so columns 0 to 14 and rows 0
    // to 9 can change.
    HRGN region = CreateRectRgn(place.left, place.top, place.left + 15, place.top + 10);
    DrawWindowBorder(window, region, clNone, false, clLime);
    dc = GetWindowDC(window);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 14, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 0, 9), RGB(0, 255, 0));
    // First column outside the region: the red of the previous drawing must survive. These checks
    // depend on that earlier step.
    EXPECT_EQ(GetPixel(dc, 15, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 79, 59), RGB(255, 0, 0));
    ReleaseDC(window, dc);
    RECT box{};
    // Win32's GetDCEx can take over a region it clips by, so this checks that the caller's handle
    // is still valid after the call. The caller then deletes it.
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
    DeleteObject(region);

    // No colours: nothing drawn.
    DrawWindowBorder(window, nullptr, clNone, true, clNone);
    dc = GetWindowDC(window);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
    ReleaseDC(window, dc);
}

// One conversion subtracts the window's screen position and the other adds it, so running both
// brings the point back to where it began.
TEST_F(WindowTest, WindowCoordinatesStartAtTheWindowsTopLeftCorner) {
    WindowScene scene;
    const HWND window = scene.panel->Handle();
    RECT place{};
    ASSERT_TRUE(GetWindowRect(window, &place));
    TPoint point{place.left + 3, place.top + 4};
    ScreenToWindowPoint(window, point);
    EXPECT_EQ(point.x, 3);
    EXPECT_EQ(point.y, 4);
    WindowToScreenPoint(window, point);
    EXPECT_EQ(point.x, place.left + 3);
    EXPECT_EQ(point.y, place.top + 4);

    // The client area starts where the window does.
    TRect rect{1, 2, 30, 40};
    EXPECT_TRUE(ClientToWindowRect(window, rect));
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.bottom, 40);

    // For a handle without a window the rectangle version reports failure and the point version
    // stays silent; both leave their argument as it was.
    const HWND gone = HandleFromNumber(4);
    EXPECT_FALSE(ClientToWindowRect(gone, rect));
    EXPECT_EQ(rect.left, 1);
    ScreenToWindowPoint(gone, point);
    EXPECT_EQ(point.x, place.left + 3);
}

TEST_F(WindowTest, FocusRectanglesAndAcceleratorsFollowTheWindowsState) {
    WindowScene scene;
    const HWND window = scene.panel->Handle();
    EXPECT_FALSE(IsFocusRectShown(window));
    EXPECT_FALSE(IsAcceleratorShown(window));
    // The flags name what is hidden, so clearing one shows the cue. The two are independent: focus
    // rectangles appear here while accelerators stay hidden.
    SendMessage(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    EXPECT_TRUE(IsFocusRectShown(window));
    EXPECT_FALSE(IsAcceleratorShown(window));
    SendMessage(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
    EXPECT_TRUE(IsAcceleratorShown(window));
    // Takes no window and isn't changed by the cues just shown in this one.
    EXPECT_FALSE(KeyboardCuesOn());
}

// Sizes are scaled from 96 per inch: at 144 the factor is 1.5, so 10 becomes 15. Rounding is
// symmetrical, which takes -4.5 to -5 and not to -4.
TEST_F(WindowTest, ScaleForDpiUsesTheScreensDensityOrTheDisplays) {
    Screen->SetPixelsPerInch(144);
    EXPECT_EQ(ScaleForDpi(10), 15);
    EXPECT_EQ(ScaleForDpi(3), 5);  // 4.5, half away from zero
    EXPECT_EQ(ScaleForDpi(-3), -5);
    // Removes the screen object, after which the display's own density has to serve. Nothing may
    // use Screen beyond this point.
    DoneApplication();
    ASSERT_EQ(ExistingScreen(), nullptr);
    EXPECT_EQ(ScaleForDpi(10), 10);
    EXPECT_EQ(ScaleForDpi(7), 7);
    EXPECT_EQ(ExistingScreen(), nullptr) << "the display's density makes no screen object";
}

TEST_F(WindowTest, PaintParentBackgroundPaintsTheParentUnderTheControl) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 100, 80);
    form.SetColor(clRed);
    auto* label = new TGraphicControl(&form);
    label->SetBounds(10, 10, 20, 20);
    Section section(20, -20);
    ClearWhite(section);
    PaintParentBackground(label, section.Dc());
    // Without a parent the call has to return with the context untouched.
    EXPECT_EQ(GetPixel(section.Dc(), 0, 0), kWhite) << "no parent yet";
    label->SetParent(&form);
    PaintParentBackground(label, section.Dc());
    EXPECT_EQ(GetPixel(section.Dc(), 0, 0), RGB(255, 0, 0));
    // The far corner shows that the fill covers the control's full 20 x 20 size.
    EXPECT_EQ(GetPixel(section.Dc(), 19, 19), RGB(255, 0, 0));
}

TEST_F(WindowTest, CopyScreenRectCopiesWhatTheScreenShowsAndFailsOffIt) {
    // The offscreen platform's screen shows the windows' pictures.
    WindowScene scene;
    scene.panel->SetColor(TColor(RGB(0, 128, 0)));
    // The copy takes what is on the screen at that moment, so the new colour must be painted
    // before it.
    scene.panel->Repaint();
    RECT place{};
    ASSERT_TRUE(GetWindowRect(scene.panel->Handle(), &place));
    Section section(10, -8);
    ClearWhite(section);
    // An 8 x 6 rectangle starting at (74, 56) in an 80 x 60 panel, so 6 columns and 4 rows of it
    // are panel. The section is larger, which leaves room to see an overrun.
    ASSERT_TRUE(CopyScreenRect(
        section.Dc(), TRect{place.left + 74, place.top + 56, place.left + 82, place.top + 62}));
    // The panel's last 6 x 4 pixels, then the form's button face beside and below them.
    EXPECT_EQ(GetPixel(section.Dc(), 0, 0), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(section.Dc(), 5, 3), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(section.Dc(), 6, 3), RGB(212, 208, 200));
    EXPECT_EQ(GetPixel(section.Dc(), 5, 4), RGB(212, 208, 200));
    EXPECT_EQ(GetPixel(section.Dc(), 8, 0), kWhite) << "only the rectangle's size is copied";
    EXPECT_EQ(GetPixel(section.Dc(), 0, 6), kWhite);

    // Removes the green of the successful copy, so the last check can tell that neither failing
    // call wrote to the corner.
    ClearWhite(section);
    EXPECT_FALSE(CopyScreenRect(section.Dc(), TRect{-5000, -5000, -4990, -4990})) << "no screen";
    // An empty rectangle counts as a failure even though its corner is on the screen.
    EXPECT_FALSE(CopyScreenRect(section.Dc(), TRect{place.left, place.top, place.left, place.top}));
    EXPECT_EQ(GetPixel(section.Dc(), 0, 0), kWhite);
}

}  // namespace
