// A form that draws its own frame: the non-client inset moves the client area, its coordinates,
// its children, its mouse input and its paint inside the band the form paints on WM_NCPAINT;
// the new form properties and the system metrics table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "vcl/Forms.h"
#include "vcl/PropertyIndex.h"

namespace {

using NonClientInsetTest = vcltest::AppTest;

// Left 4, top 4 + a 19-pixel caption, right 4, bottom 4: a sizeable frame of classic metrics.
const TRect kFrame{4, 23, 4, 4};
// A zero inset is the control case: every expected value written in terms of the inset falls back
// to that of a form with no band of its own.
const TRect kNoFrame{0, 0, 0, 0};

// Compares rectangles as text so that a failed expectation prints all four numbers. For a bounds
// rectangle they are edges, for an inset they are band widths: kFrame gives "4,23,4,4".
std::string Text(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Records the messages and mouse presses a form hears; its band is painted blue through the
// window's own context.
class TFrameForm : public TForm {
public:
    using TForm::TForm;
    // Holds paint messages only, in order of arrival; presses go to the fields below, so the paint
    // test can compare the whole list.
    std::vector<std::string> heard;
    // (-1, -1) means that no client press was heard, since a press inside the client area has no
    // negative coordinate.
    QPoint pressedAt{-1, -1};
    // The hit code from the message's WParam; -1 until a non-client press arrives.
    LPARAM nonClientHit = -1;
    // In screen coordinates, unlike pressedAt. Meaningful only once nonClientHit has been set.
    QPoint nonClientPoint;

    // WM_NCPAINT is answered here in full and does not reach TForm. The other messages are only
    // noted and then passed on, so the form still paints its client area and handles its presses.
    void Dispatch(TMessage& message) override {
        if (message.Msg == WM_NCPAINT) {
            heard.push_back("ncpaint");
            HDC dc = GetWindowDC(Handle());
            // Covers the whole window, not just the band, so the client area turns blue too until
            // WM_PAINT follows. With the two in the other order the client's colour would be lost.
            const RECT whole{0, 0, Width(), Height()};
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            FillRect(dc, &whole, blue);
            // The brush belongs to the code that created it; without this, each non-client paint
            // would leave one behind.
            DeleteObject(blue);
            ReleaseDC(Handle(), dc);
            return;
        }
        if (message.Msg == WM_PAINT) heard.push_back("paint");
        if (message.Msg == WM_NCLBUTTONDOWN) {
            nonClientHit = LPARAM(message.WParam);
            // The signed macros matter: screen coordinates are negative on a monitor to the left
            // of or above the primary one.
            nonClientPoint = QPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        }
        TForm::Dispatch(message);
    }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        pressedAt = QPoint(x, y);
        TForm::MouseDown(button, shift, x, y);
    }
};

// A child without a window of its own: its mouse input arrives at the form first, which finds the
// control under the point and passes the press on in the control's own coordinates.
class TPressedControl : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    QPoint pressedAt{-1, -1};
    // Keeps the order as well as the number of crossings, so a repeated enter or a missing leave
    // shows up.
    std::vector<std::string> crossings;

protected:
    void MouseDown(TMouseButton, TShiftState, int x, int y) override { pressedAt = QPoint(x, y); }
    void MouseEnter() override { crossings.push_back("enter"); }
    void MouseLeave() override { crossings.push_back("leave"); }
};

// With kFrame the client area is 300 - 4 - 4 = 292 by 200 - 23 - 4 = 173 and its origin is (104,
// 103) on the screen, so client point (10, 7) maps to (114, 110) and back.
TEST_F(NonClientInsetTest, ClientAreaOriginAndMappingSitInsideTheInset) {
    for (const TRect& inset : {kNoFrame, kFrame}) {
        SCOPED_TRACE(Text(inset));
        TFrameForm form(nullptr);
        form.SetBounds(100, 80, 300, 200);
        form.SetNonClientInset(inset);
        form.Show();
        const int clientWidth = 300 - inset.left - inset.right;
        const int clientHeight = 200 - inset.top - inset.bottom;
        EXPECT_EQ(Text(form.ClientRect()), Text(TRect{0, 0, clientWidth, clientHeight}));
        const QPoint origin(100 + inset.left, 80 + inset.top);
        EXPECT_EQ(form.ClientOrigin(), origin);
        EXPECT_EQ(form.ClientToScreen(QPoint(10, 7)), origin + QPoint(10, 7));
        EXPECT_EQ(form.ScreenToClient(origin + QPoint(10, 7)), QPoint(10, 7));
        RECT window{};
        ASSERT_TRUE(GetWindowRect(form.Handle(), &window));
        // Screen edges, not sizes: 100 + 300 and 80 + 200. They are the same for both insets
        // because the band is taken from inside the window's bounds.
        EXPECT_EQ(Text(window), Text(TRect{100, 80, 400, 280}));
        RECT client{};
        ASSERT_TRUE(GetClientRect(form.Handle(), &client));
        EXPECT_EQ(Text(client), Text(form.ClientRect()));

        // Setting the client size must grow the window around it and leave the inset alone: with
        // kFrame, 200 by 100 needs a window of 208 by 127.
        form.SetClientWidth(200);
        form.SetClientHeight(100);
        EXPECT_EQ(form.Width(), 200 + inset.left + inset.right);
        EXPECT_EQ(form.Height(), 100 + inset.top + inset.bottom);
        EXPECT_EQ(form.ClientWidth(), 200);
        EXPECT_EQ(form.ClientHeight(), 100);
    }
}

TEST_F(NonClientInsetTest, ChildrenAlignedToTheClientFillExactlyTheClientArea) {
    for (const TRect& inset : {kNoFrame, kFrame}) {
        SCOPED_TRACE(Text(inset));
        TFrameForm form(nullptr);
        form.SetBounds(0, 0, 300, 200);
        auto* top = new TCustomControl(&form);
        top->SetParent(&form);
        top->SetHeight(30);
        top->SetAlign(alTop);
        auto* rest = new TCustomControl(&form);
        rest->SetParent(&form);
        rest->SetAlign(alClient);
        form.Show();
        // Set after the children are aligned: the inset aligns them again.
        form.SetNonClientInset(inset);
        const int clientWidth = 300 - inset.left - inset.right;
        const int clientHeight = 200 - inset.top - inset.bottom;
        // BoundsRect is in the parent's client coordinates, so the inset changes only its far
        // edges: with kFrame, 0,30,292,173.
        EXPECT_EQ(Text(rest->BoundsRect()), Text(TRect{0, 30, clientWidth, clientHeight}));
        // Qt's geometry counts from the window's corner, so it carries the inset as an offset:
        // with kFrame the same control sits at (4, 53) and is 292 by 143.
        EXPECT_EQ(rest->geometry(),
                  QRect(inset.left, inset.top + 30, clientWidth, clientHeight - 30));
        EXPECT_EQ(top->geometry(), QRect(inset.left, inset.top, clientWidth, 30));
        EXPECT_EQ(rest->ClientOrigin(), form.ClientOrigin() + QPoint(0, 30));
    }
}

// As the window system clips a child window to its parent's client area, a child placed past
// the client area shows and takes the mouse inside it alone: the band stays the frame's (its
// paint and its presses), also after the form is sized, and a child that fits is whole again.
TEST_F(NonClientInsetTest, AChildPastTheClientAreaLeavesTheBandToTheFrame) {
    TFrameForm form(nullptr);
    form.SetBounds(100, 80, 300, 200);
    form.SetNonClientInset(kFrame);
    // Client 292 x 173: the child reaches 11 pixels below it and 6 past its right.
    auto* child = new TCustomControl(&form);
    child->SetParent(&form);
    // In window coordinates the child spans x 16 to 302 and y 63 to 207, while the client area
    // ends at 296 and 196. Both band points below therefore lie within the child's bounds, and
    // only clipping keeps them from it.
    child->SetBounds(12, 40, 286, 144);
    form.Show();
    const QPoint below(150, 200 - 2);  // the bottom band, in window coordinates
    const QPoint right(300 - 2, 100);  // the right band
    const QPoint inside(150, 150);
    // childAt takes a child's mask into account and returns null where only the form itself lies
    // under the point.
    const auto hit = [&form](QPoint point) { return form.childAt(point); };
    EXPECT_EQ(hit(below), nullptr);
    EXPECT_EQ(hit(right), nullptr);
    EXPECT_EQ(hit(inside), child);
    // A press through the window goes to the widget under it: the form's band.
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, below);
    // Pairs with the press, so that Qt does not go on treating the button as held for later input.
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, below);
    EXPECT_EQ(form.nonClientHit, HTBORDER);
    // The form grows: the child fits and shows whole; it shrinks: the band is the frame's again.
    form.SetBounds(100, 80, 320, 220);
    // The client area is now 312 by 193 and the child ends at 298 by 184 within it. An empty mask
    // is Qt's way of saying that the widget is not clipped.
    EXPECT_TRUE(child->mask().isEmpty());
    EXPECT_EQ(hit(QPoint(150, 186)), child);
    // Nothing touches the child here, so the clip has to be worked out again from the form's
    // resize alone.
    form.SetBounds(100, 80, 300, 200);
    EXPECT_EQ(hit(below), nullptr);
    EXPECT_EQ(hit(right), nullptr);
    EXPECT_EQ(hit(inside), child);
    // Moved inside the client area it is whole.
    child->SetBounds(10, 10, 100, 100);
    EXPECT_TRUE(child->mask().isEmpty());
}

// Widget points are written as inset plus client point. In the second case (59, 68) is client
// point (55, 45); the child sits at (50, 40), so it hears (5, 5) and the form's own MouseDown
// hears nothing.
TEST_F(NonClientInsetTest, MouseReachesTheClientInClientCoordinatesAndTheBandAsNonClient) {
    struct Case {
        const char* what;
        QPoint widgetPoint;
        QPoint formPress;     // (-1, -1): the form hears no client press
        QPoint controlPress;  // the windowless child's press
        LPARAM hit;           // the non-client press's hit code, -1 for none
    };
    const Case cases[] = {
        {"client point", QPoint(4 + 20, 23 + 15), QPoint(20, 15), QPoint(-1, -1), -1},
        {"windowless child", QPoint(4 + 55, 23 + 45), QPoint(-1, -1), QPoint(5, 5), -1},
        {"caption band", QPoint(50, 10), QPoint(-1, -1), QPoint(-1, -1), HTBORDER},
        {"left border", QPoint(1, 100), QPoint(-1, -1), QPoint(-1, -1), HTBORDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh form for each case, so the recorded fields start from their "nothing heard"
        // values.
        TFrameForm form(nullptr);
        form.SetBounds(100, 80, 300, 200);
        form.SetNonClientInset(kFrame);
        auto* child = new TPressedControl(&form);
        child->SetParent(&form);
        child->SetBounds(50, 40, 20, 20);
        form.Show();
        QTest::mouseClick(&form, Qt::LeftButton, {}, c.widgetPoint);
        EXPECT_EQ(form.pressedAt, c.formPress);
        EXPECT_EQ(child->pressedAt, c.controlPress);
        EXPECT_EQ(form.nonClientHit, c.hit);
        // Without a non-client press nonClientPoint was never written, so there is nothing to
        // compare.
        if (c.hit >= 0) {
            EXPECT_EQ(form.nonClientPoint, form.mapToGlobal(c.widgetPoint));
        }
    }
}

TEST_F(NonClientInsetTest, AWindowlessChildHearsTheMouseLeaveForTheBand) {
    TFrameForm form(nullptr);
    form.SetBounds(100, 80, 300, 200);
    form.SetNonClientInset(kFrame);
    auto* child = new TPressedControl(&form);
    child->SetParent(&form);
    child->SetBounds(0, 0, 20, 20);
    form.Show();
    // The first point is client (2, 2), inside the child. The second is (2, 2) of the window,
    // which is client (-2, -21): reading it without subtracting the inset would still find the
    // child there and no leave would be heard.
    for (const QPoint at : {QPoint(kFrame.left + 2, kFrame.top + 2), QPoint(2, 2)}) {
        // No button is held, so this is a plain hover. Sending the event straight to the form
        // keeps the test independent of where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(form.mapToGlobal(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &move);
    }
    EXPECT_EQ(child->crossings, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(NonClientInsetTest, TheBandIsPaintedOnNcPaintBeforeTheClient) {
    struct Case {
        const char* what;
        TRect inset;
        std::vector<std::string> heard;
        QRgb corner;
    };
    const Case cases[] = {
        {"no inset: no non-client paint", kNoFrame, {"paint"}, qRgb(255, 0, 0)},
        {"an inset: the band first", kFrame, {"ncpaint", "paint"}, qRgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFrameForm form(nullptr);
        form.SetBounds(0, 0, 120, 90);
        form.SetColor(clRed);
        form.SetNonClientInset(c.inset);
        form.Show();
        // Showing the form may already have painted it; only the messages of the grab below are to
        // be counted.
        form.heard.clear();
        // Renders the form at once, so both paint messages have been heard by the time the next
        // line looks.
        const QImage shown = form.grab().toImage();
        EXPECT_EQ(form.heard, c.heard);
        EXPECT_EQ(shown.pixel(1, 1), c.corner);
        // The first client pixel, and below it the last one: with kFrame (4, 23) and (115, 85).
        // Red at both shows that the client paint covered the blue laid under it, right up to the
        // band.
        EXPECT_EQ(shown.pixel(c.inset.left, c.inset.top), qRgb(255, 0, 0));
        EXPECT_EQ(shown.pixel(119 - c.inset.right, 89 - c.inset.bottom), qRgb(255, 0, 0));
    }
}

TEST_F(NonClientInsetTest, ClientContextDrawsInClientCoordinatesWindowContextInWindowOnes) {
    TFrameForm form(nullptr);
    form.SetBounds(0, 0, 120, 90);
    form.SetNonClientInset(kFrame);
    form.Show();
    // Paints the form first, so the band is already blue when the pixels are set and read back.
    form.grab();
    HDC client = GetDC(form.Handle());
    SetPixel(client, 0, 0, RGB(1, 2, 3));
    // Outside the client area: clipped away.
    SetPixel(client, -1, -1, RGB(4, 5, 6));
    ReleaseDC(form.Handle(), client);
    HDC window = GetWindowDC(form.Handle());
    // Client (0, 0) read through the window's context, where it is (4, 23).
    EXPECT_EQ(GetPixel(window, kFrame.left, kFrame.top), RGB(1, 2, 3));
    // The band pixel that client (-1, -1) would have hit; still blue, so the write was clipped.
    EXPECT_EQ(GetPixel(window, kFrame.left - 1, kFrame.top - 1), RGB(0, 0, 255));
    ReleaseDC(form.Handle(), window);
}

// Qt hides a window when its flags change, so a switch of frame has to show the form again and put
// it back where it was. Both directions run on the same form, the second starting from the result
// of the first.
TEST_F(NonClientInsetTest, SwitchingToAndFromAnOwnFrameKeepsBoundsAndVisibility) {
    TFrameForm form(nullptr);
    form.SetBounds(120, 90, 300, 200);
    form.Show();
    for (const bool ownFrame : {true, false}) {
        SCOPED_TRACE(ownFrame);
        form.SetDrawsOwnFrame(ownFrame);
        EXPECT_EQ(form.windowFlags().testFlag(Qt::FramelessWindowHint), ownFrame);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Text(form.BoundsRect()), Text(TRect{120, 90, 420, 290}));
        EXPECT_EQ(form.geometry(), QRect(120, 90, 300, 200));
    }
}

TEST_F(NonClientInsetTest, SystemMetricsAreTheClassicTable) {
    // The two screen-size rows read their expected values from this screen; the other rows are
    // fixed numbers that do not depend on the machine. The last row checks that index 9999 gives
    // 0.
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const struct {
        int index;
        int expected;
    } cases[] = {
        {SM_CYCAPTION, 19},
        {SM_CYSMCAPTION, 16},
        {SM_CXSIZEFRAME, 4},
        {SM_CYSIZEFRAME, 4},
        {SM_CXDLGFRAME, 3},
        {SM_CYFIXEDFRAME, 3},
        {SM_CYMENU, 19},
        {SM_CXVSCROLL, 16},
        {SM_CXHSCROLL, 16},
        {SM_CYVTHUMB, 16},
        {SM_CXEDGE, 2},
        {SM_CXDRAG, 4},
        {SM_CYDRAG, 4},
        {SM_CXSCREEN, primary->geometry().width()},
        {SM_CYSCREEN, primary->geometry().height()},
        {9999, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetSystemMetrics(c.index), c.expected);
    }
}

TEST_F(NonClientInsetTest, NewFormPropertiesAreSetByName) {
    RegisterPropertyRoot(&TControl::staticMetaObject);
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"BorderIcons", "[biSystemMenu,biHelp]"},
        {"OldCreateOrder", "True"},
        {"PixelsPerInch", "120"},
        {"AlphaBlend", "True"},
        {"AlphaBlendValue", "51"},
    };
    // One form serves all the cases, so the settings add up. The defaults are read first, before
    // the loop overwrites them.
    TForm form(nullptr);
    EXPECT_EQ(GetPropertyText(PublishedOf(&form), "BorderIcons"),
              "[biSystemMenu,biMinimize,biMaximize]");
    EXPECT_EQ(GetPropertyText(PublishedOf(&form), "PixelsPerInch"), "96");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPropertyText(PublishedOf(&form), c.name, c.text);
        // Reading back must give the very text that was written, including the order of names
        // within a set.
        EXPECT_EQ(GetPropertyText(PublishedOf(&form), c.name), c.text);
    }
    EXPECT_EQ(form.BorderIcons(), TBorderIcons(biSystemMenu) | biHelp);
    // Needs both alpha cases from the loop: the value 51 alone would leave the window opaque while
    // blending is off.
    EXPECT_DOUBLE_EQ(form.windowOpacity(), 51 / 255.0);
}

// With blending off the window is opaque whatever the value. With it on, the opacity is the value
// over 255, and 300 counts as full opacity instead of going past 1.0.
TEST_F(NonClientInsetTest, AlphaBlendSetsTheWindowOpacity) {
    const struct {
        bool blend;
        int value;
        double opacity;
    } cases[] = {
        {false, 51, 1.0},
        {true, 51, 51 / 255.0},
        {true, 0, 0.0},
        {true, 300, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TForm form(nullptr);
        // Set while blending is still off, so the form has to keep the value and apply it when
        // blending is switched on.
        form.SetAlphaBlendValue(c.value);
        form.SetAlphaBlend(c.blend);
        form.Show();
        EXPECT_DOUBLE_EQ(form.windowOpacity(), c.opacity);
    }
}

// The key goes to the panel but the handler is on the form, so an unused F1 has to travel up from
// the child. Shift+F1 must not ask: two presses, one command.
TEST_F(NonClientInsetTest, F1AsksOnHelpWhenNoShortcutTakesIt) {
    struct THandlers {
        std::vector<WORD> commands;
        bool Help(WORD command, std::intptr_t, bool&) {
            commands.push_back(command);
            return true;
        }
    } handlers;
    TForm form(nullptr);
    auto* panel = new TWinControl(&form);
    panel->SetParent(&form);
    form.OnHelp = THelpEvent(&handlers, &THandlers::Help);
    form.Show();
    for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, modifiers);
        QApplication::sendEvent(panel, &press);
    }
    EXPECT_EQ(handlers.commands, std::vector<WORD>{HELP_CONTEXT});
}

// A form that was never shown is left alone. The shown one is minimized as a Qt window while its
// own WindowState still reads wsNormal, so the two must not be taken for the same state.
TEST_F(NonClientInsetTest, ApplicationMinimizeMinimizesShownFormsKeepingTheirState) {
    TForm shown(nullptr);
    TForm hidden(nullptr);
    shown.Show();
    Application->Minimize();
    EXPECT_TRUE(shown.isMinimized());
    EXPECT_FALSE(hidden.isMinimized());
    EXPECT_EQ(shown.WindowState(), wsNormal);
}

}  // namespace
