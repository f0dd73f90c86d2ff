// The window queries owner logic is built on: z-order of top-level and child windows, owners,
// activation order, styles, class names and monitors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "vcl/Forms.h"

namespace {

using WindowRelationsTest = vcltest::AppTest;

// The program's top-level windows, topmost first, as GW_HWNDFIRST / GW_HWNDNEXT walk them,
// and checked against the walk upwards from the bottom.
std::vector<HWND> ZOrder(HWND any) {
    // GW_HWNDFIRST jumps to the top from whichever sibling it is given, so `any` may stand
    // anywhere in the order.
    std::vector<HWND> down;
    for (HWND window = GetWindow(any, GW_HWNDFIRST); window;
         window = GetWindow(window, GW_HWNDNEXT))
        down.push_back(window);
    // Each window met on the way up goes to the front of the list, so `up` reads topmost first
    // like `down` and the two compare directly.
    std::vector<HWND> up;
    for (HWND window = GetWindow(any, GW_HWNDLAST); window; window = GetWindow(window, GW_HWNDPREV))
        up.insert(up.begin(), window);
    // An EXPECT, not an ASSERT: a mismatch between the two walks is recorded as a failure, and the
    // caller still gets the downward walk to compare.
    EXPECT_EQ(down, up);
    return down;
}

TEST_F(WindowRelationsTest, TopLevelWindowsKeepTheirZOrderWithOwnedWindowsAboveOwners) {
    TForm a(nullptr);
    TForm b(nullptr);
    TForm c(nullptr);
    for (TForm* form : {&a, &b, &c}) form->Show();
    // Read once and used by every step, so the test also requires a handle to stay the same when
    // its form is hidden and shown again.
    const HWND ha = a.Handle(), hb = b.Handle(), hc = c.Handle();
    struct Step {
        std::string name;
        std::function<void()> act;
        std::vector<HWND> order;
    };
    // The steps run in order on the same three forms, each starting from the order the last one
    // left, so inserting or moving a step changes what the later ones must expect. From {b, c, a}
    // with b owned by a, raising a gives {b, a, c}: a passes c but stays under b. Sending b to the
    // bottom then changes nothing, because b may not sink below a. Once b owns c, c rises from the
    // bottom to the top, above its new owner.
    const std::vector<Step> steps = {
        {"shown a, b, c", [] {}, {hc, hb, ha}},
        {"a to the top",
         [&] { SetWindowPos(ha, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         {ha, hc, hb}},
        {"a to the bottom",
         [&] { SetWindowPos(ha, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         {hc, hb, ha}},
        {"c below b",
         [&] { SetWindowPos(hc, hb, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         {hb, hc, ha}},
        {"below an unknown window or itself: unchanged",
         [&] {
             SetWindowPos(ha, HandleFromNumber(0x7ffffff0), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
             SetWindowPos(hb, hb, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
         },
         {hb, hc, ha}},
        {"a takes b as owned: b stays above",
         [&] { SetWindowLongPtr(hb, GWLP_HWNDPARENT, LONG_PTR(HandleNumber(ha))); },
         {hb, hc, ha}},
        {"a to the top brings b with it",
         [&] { SetWindowPos(ha, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         {hb, ha, hc}},
        {"b to the bottom stops above its owner",
         [&] { SetWindowPos(hb, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         {hb, ha, hc}},
        {"c owned by b goes above b",
         [&] { SetWindowLongPtr(hc, GWLP_HWNDPARENT, LONG_PTR(HandleNumber(hb))); },
         {hc, hb, ha}},
        {"shown again, a brings its owned chain",
         [&] {
             // By now a owns b and b owns c. Showing a puts it on top, and both links of the chain
             // have to follow for c and b to stay above it.
             a.Hide();
             a.Show();
         },
         {hc, hb, ha}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(ZOrder(ha), step.order) << step.name;
    }
    // A freed window leaves the order; its owned window's owner reads null.
    {
        // The inner scope ends d's life while a is still owned by it. Being shown last, d is first
        // in the order until then.
        TForm d(nullptr);
        d.Show();
        EXPECT_EQ(GetWindow(ha, GW_HWNDFIRST), d.Handle());
        // Hangs the whole chain of a, b and c from d, so the checks after the scope also prove
        // that freeing an owner leaves the owned windows alive and in their old order.
        SetWindowLongPtr(ha, GWLP_HWNDPARENT, LONG_PTR(HandleNumber(d.Handle())));
    }
    EXPECT_EQ(ZOrder(ha), (std::vector<HWND>{hc, hb, ha}));
    // The owner becomes null; it does not fall back to the application window that a new form
    // starts with.
    EXPECT_EQ(GetWindow(ha, GW_OWNER), nullptr);
}

TEST_F(WindowRelationsTest, OwnersAreTopLevelWindowsWithoutLoops) {
    TForm a(nullptr);
    TForm b(nullptr);
    // Three relations meet in this test: the component owner given to the constructor, the parent
    // that makes this a child window, and the window owner that setOwner changes.
    auto* child = new TWinControl(&a);
    child->SetParent(&a);
    a.Show();
    b.Show();
    // Returns the previous owner, or null when the change is refused. Null can also mean that
    // there was no owner before, which is why the owners are read again after the refused calls.
    const auto setOwner = [](HWND window, HWND owner) {
        return HWND(std::uintptr_t(
            SetWindowLongPtr(window, GWLP_HWNDPARENT, LONG_PTR(HandleNumber(owner)))));
    };
    // A form starts owned by the application window; a child control stands for its form.
    EXPECT_EQ(GetWindow(b.Handle(), GW_OWNER), Application->Handle());
    EXPECT_EQ(setOwner(b.Handle(), child->Handle()), Application->Handle());
    EXPECT_EQ(GetWindow(b.Handle(), GW_OWNER), a.Handle());
    EXPECT_EQ(GetWindowLongPtr(b.Handle(), GWLP_HWNDPARENT), LONG_PTR(HandleNumber(a.Handle())));
    EXPECT_EQ(b.windowHandle()->transientParent(), a.windowHandle());
    // Refused: a loop, the window itself, a child window as the owned one, an unknown owner.
    EXPECT_EQ(setOwner(a.Handle(), b.Handle()), nullptr);
    EXPECT_EQ(setOwner(a.Handle(), a.Handle()), nullptr);
    EXPECT_EQ(setOwner(child->Handle(), b.Handle()), nullptr);
    EXPECT_EQ(setOwner(b.Handle(), HandleFromNumber(0x7ffffff0)), nullptr);
    EXPECT_EQ(GetWindow(a.Handle(), GW_OWNER), Application->Handle());
    EXPECT_EQ(GetWindow(b.Handle(), GW_OWNER), a.Handle());
    EXPECT_EQ(GetWindow(child->Handle(), GW_OWNER), nullptr);
    // The ancestors: parent, root, and the root's owner chain to its end.
    EXPECT_EQ(GetAncestor(child->Handle(), GA_PARENT), a.Handle());
    EXPECT_EQ(GetAncestor(child->Handle(), GA_ROOT), a.Handle());
    // The chain climbs from b to a and from there to the application window, where it ends.
    EXPECT_EQ(GetAncestor(b.Handle(), GA_ROOTOWNER), Application->Handle());
    // A new frame keeps the owner on the Qt window too.
    b.SetBorderStyle(bsToolWindow);
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.windowHandle()->transientParent(), a.windowHandle());
    // No owner at all.
    EXPECT_EQ(setOwner(b.Handle(), nullptr), a.Handle());
    EXPECT_EQ(GetWindow(b.Handle(), GW_OWNER), nullptr);
    EXPECT_EQ(b.windowHandle()->transientParent(), nullptr);
}

TEST_F(WindowRelationsTest, ChildWindowsAreOrderedAmongTheirSiblings) {
    TForm form(nullptr);
    std::vector<TWinControl*> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(new TWinControl(&form));
        children.back()->SetParent(&form);
    }
    form.Show();
    const auto order = [&] {
        std::vector<TWinControl*> found;
        // GW_CHILD gives the topmost child, so the list runs from top to bottom; FindControl turns
        // each handle back into its control.
        for (HWND window = GetWindow(form.Handle(), GW_CHILD); window;
             window = GetWindow(window, GW_HWNDNEXT))
            found.push_back(FindControl(window));
        return found;
    };
    // The child parented last lies on top.
    EXPECT_EQ(order(), (std::vector<TWinControl*>{children[2], children[1], children[0]}));
    children[0]->BringToFront();
    // Only the raised child moves: {2, 1, 0} becomes {0, 2, 1}, with 2 still above 1.
    EXPECT_EQ(order(), (std::vector<TWinControl*>{children[0], children[2], children[1]}));
    EXPECT_EQ(GetWindow(children[2]->Handle(), GW_HWNDPREV), children[0]->Handle());
    EXPECT_EQ(GetWindow(children[1]->Handle(), GW_HWNDFIRST), children[0]->Handle());
}

TEST_F(WindowRelationsTest, StylesFollowTheBorderStyleAndState) {
    struct Case {
        TFormBorderStyle style;
        LONG exStyle;
        LONG frame;
    };
    const std::vector<Case> cases = {
        {bsSizeable, 0, WS_CAPTION},
        {bsSingle, 0, WS_CAPTION},
        {bsNone, 0, WS_POPUP},
        {bsDialog, WS_EX_DLGMODALFRAME, WS_CAPTION},
        {bsToolWindow, WS_EX_TOOLWINDOW, WS_CAPTION},
        {bsSizeToolWin, WS_EX_TOOLWINDOW, WS_CAPTION},
    };
    for (const Case& c : cases) {
        TForm form(nullptr);
        form.SetBorderStyle(c.style);
        form.Show();
        const std::string name = std::to_string(int(c.style));
        // Both style words are compared whole, so an extra bit fails the case as surely as a
        // missing one.
        EXPECT_EQ(GetWindowLong(form.Handle(), GWL_EXSTYLE), c.exStyle) << name;
        EXPECT_EQ(GetWindowLong(form.Handle(), GWL_STYLE), c.frame | WS_VISIBLE) << name;
        form.SetEnabled(false);
        EXPECT_TRUE(GetWindowLong(form.Handle(), GWL_STYLE) & WS_DISABLED) << name;
    }
    TForm form(nullptr);
    auto* child = new TWinControl(&form);
    child->SetParent(&form);
    form.Show();
    EXPECT_EQ(GetWindowLong(child->Handle(), GWL_STYLE), WS_CHILD | WS_VISIBLE);
    EXPECT_FALSE(IsIconic(form.Handle()));
    form.SetWindowState(wsMinimized);
    EXPECT_TRUE(IsIconic(form.Handle()));
    EXPECT_TRUE(GetWindowLong(form.Handle(), GWL_STYLE) & WS_MINIMIZE);
    // Goes straight from minimized to maximized, so the iconic state has to be dropped on the way.
    form.SetWindowState(wsMaximized);
    EXPECT_TRUE(IsZoomed(form.Handle()));
    EXPECT_FALSE(IsIconic(form.Handle()));
    EXPECT_FALSE(IsIconic(child->Handle()));
}

TEST_F(WindowRelationsTest, ClassNames) {
    TForm form(nullptr);
    struct Case {
        HWND window;
        // The size counts the terminator and the answer does not: with room for 4, "TForm" is cut
        // to "TFo" and the answer is 3.
        int size;
        std::u16string expected;
        int answer;
    };
    const std::vector<Case> cases = {
        {form.Handle(), 64, u"TForm", 5},
        {form.Handle(), 4, u"TFo", 3},  // cut, terminated
        {Application->Handle(), 64, u"TPUtilWindow", 12},
        {HandleFromNumber(0x7ffffff0), 64, u"x", 0},  // unknown: the buffer untouched
    };
    for (const Case& c : cases) {
        // Starts as "x" followed by zeros, so an untouched buffer reads "x", while one that was
        // given an empty string would read as empty.
        char16_t buffer[64] = {u'x'};
        EXPECT_EQ(GetClassName(c.window, buffer, c.size), c.answer);
        EXPECT_EQ(std::u16string(buffer), c.expected);
    }
}

TEST_F(WindowRelationsTest, TheLastActivePopupIsTheLastActivatedOwnedWindow) {
    TForm owner(nullptr);
    TForm first(nullptr);
    TForm second(nullptr);
    for (TForm* form : {&owner, &first, &second}) form->Show();
    // Detaches `owner` from the application window, so the chain of `second`, `first` and `owner`
    // ends at `owner`.
    SetWindowLongPtr(owner.Handle(), GWLP_HWNDPARENT, 0);
    first.SetPopupParent(&owner);
    second.SetPopupParent(&first);
    // Activation is awaited in the event loop, so a query made straight after setActiveWindow
    // could still see the old active window.
    const auto activate = [](TForm& form) {
        QApplication::setActiveWindow(&form);
        return RunUntil([&] { return GetActiveWindow() == form.Handle(); });
    };
    ASSERT_TRUE(activate(owner));
    EXPECT_EQ(GetLastActivePopup(owner.Handle()), owner.Handle());
    ASSERT_TRUE(activate(second));
    EXPECT_EQ(GetLastActivePopup(owner.Handle()), second.Handle());
    ASSERT_TRUE(activate(first));
    // The latest activation decides, not the depth in the chain: `second` is still shown and owned
    // through `first`, yet `first` is the answer.
    EXPECT_EQ(GetLastActivePopup(owner.Handle()), first.Handle());
    // An owned window answers itself.
    EXPECT_EQ(GetLastActivePopup(second.Handle()), second.Handle());
    // The application window: its forms are owned by it.
    EXPECT_EQ(GetLastActivePopup(Application->Handle()), Application->Handle());
    // The return value is the window that was active before the call, here `first` from the last
    // activation.
    EXPECT_EQ(SetActiveWindow(owner.Handle()), first.Handle());
}

TEST_F(WindowRelationsTest, MonitorsAndTheWorkArea) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect geometry = screen->geometry();
    const QRect work = screen->availableGeometry();
    TForm form(nullptr);
    form.SetBounds(geometry.left() + 10, geometry.top() + 10, 100, 80);
    form.Show();
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.rcMonitor.left, geometry.left());
    // QRect::right() is the last column inside, while a RECT's right edge is one past it: a screen
    // at 0 that is 800 wide has right() 799 and rcMonitor.right 800. Hence left plus width here,
    // and top plus height for the bottom.
    EXPECT_EQ(info.rcMonitor.right, geometry.left() + geometry.width());
    EXPECT_EQ(info.rcWork.bottom, work.top() + work.height());
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    // A point far off every screen: null, the primary or the nearest, as asked.
    const POINT far{geometry.right() + 5000, geometry.top()};
    EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_NE(MonitorFromPoint(far, MONITOR_DEFAULTTOPRIMARY), nullptr);
    // Expects the primary screen, found through its top-left corner, so the test relies on no
    // other screen lying nearer to the far point.
    EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONEAREST),
              MonitorFromPoint(POINT{geometry.left(), geometry.top()}, MONITOR_DEFAULTTONULL));
    EXPECT_EQ(MonitorFromWindow(HandleFromNumber(0x7ffffff0), MONITOR_DEFAULTTONULL), nullptr);
    // A handle that is no screen finds nothing.
    EXPECT_FALSE(GetMonitorInfo(reinterpret_cast<HMONITOR>(&info), &info));
    RECT area{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(area.right - area.left, work.width());
    EXPECT_EQ(Screen->WorkAreaWidth(), work.width());
}

}  // namespace
