// The self-drawn form frame: frame metrics, caption buttons, hit testing, the non-client mouse,
// system commands, keeping the size, painting, snapping and the window helpers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "kqcontrols/KQBaseForm.h"
#include "kqcontrols/KQHintWindow.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

using BaseFormTest = vcltest::AppTest;

// Stores each event together with the value of Top at that moment, so one string shows both the
// order and whether the old or the new value was in place. The metrics pointer must be set before
// an event fires, as the handlers dereference it.
struct TEventLog {
    std::vector<std::string> events;
    const TNCMetrics* metrics = nullptr;
    void Changing(TObject*) { events.push_back("changing " + std::to_string(metrics->Top())); }
    void Changed(TObject*) { events.push_back("change " + std::to_string(metrics->Top())); }
};

TEST_F(BaseFormTest, MetricsFireAroundEffectiveChangesOnlyOutsideUpdates) {
    TNCMetrics metrics;
    TEventLog log;
    log.metrics = &metrics;
    metrics.OnChanging = TNotifyEvent(&log, &TEventLog::Changing);
    metrics.OnChange = TNotifyEvent(&log, &TEventLog::Changed);
    // Top is 4 already, so this sets nothing new and neither event fires.
    metrics.SetTop(4);
    metrics.SetTop(6);
    metrics.BeginUpdate();
    // The value goes from 6 to 8 in silence, and EndUpdate does not make up for the missed events.
    metrics.SetTop(8);
    metrics.EndUpdate();
    EXPECT_EQ(metrics.Top(), 8);
    metrics.Reset();
    TNCMetrics other;
    other.SetAll(1, 2, 3, 4, 30);
    metrics.Assign(&other);
    // Three pairs: SetTop from 4 to 6, Reset from 8 back to 4, and Assign from 4 to 2. Assign
    // changes all five values but fires a single pair.
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing 4", "change 6", "changing 8",
                                                    "change 4", "changing 4", "change 2"}));
    EXPECT_EQ(metrics.Left(), 1);
    EXPECT_EQ(metrics.Right(), 3);
    EXPECT_EQ(metrics.Bottom(), 4);
    EXPECT_EQ(metrics.CaptionHeight(), 30);
}

// Gives rectangles a text form, so that they can be compared with EXPECT_EQ and a failure prints
// the four numbers.
std::string Text(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

TRect WorkArea() {
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Right and bottom lie one past the last pixel, as in Windows rectangles; QRect::right() would
    // be one less, hence the sum of position and size.
    return TRect{work.x(), work.y(), work.x() + work.width(), work.y() + work.height()};
}

// A form whose skin is active: it paints its band red, keeps the client area out of the band's
// paint, and records which button handlers ran.
class TFrameForm : public TBaseForm {
public:
    // The handlers only record the click. Nothing is minimized, maximized or closed by them, so a
    // test that needs the effect calls DoMinimize or DoMaximize itself.
    explicit TFrameForm(TComponent* owner = nullptr) : TBaseForm(owner) {
        MinButton()->OnClick = TNotifyEvent(this, &TFrameForm::MinClicked);
        MaxButton()->OnClick = TNotifyEvent(this, &TFrameForm::MaxClicked);
        RestoreButton()->OnClick = TNotifyEvent(this, &TFrameForm::RestoreClicked);
        CloseButton()->OnClick = TNotifyEvent(this, &TFrameForm::CloseClicked);
        CustomButton()->OnClick = TNotifyEvent(this, &TFrameForm::CustomClicked);
    }
    void ActivateSkin(bool value = true) { SetSkinActive(value); }
    // Buttons across the caption, right to left: Close, Restore, Max, Min, Custom.
    void PlaceButtons() {
        // Measured from the current width, so this has to run after the skin has widened the
        // window: 308 gives 300 as the right edge of Close.
        const int right = Width() - 8;
        CloseButton()->SetBounds(TRect{right - 20, 6, right, 24});
        RestoreButton()->SetBounds(TRect{right - 42, 6, right - 22, 24});
        // Takes the same place as Restore, since the two buttons stand in for each other.
        MaxButton()->SetBounds(TRect{right - 42, 6, right - 22, 24});
        MinButton()->SetBounds(TRect{right - 64, 6, right - 44, 24});
        CustomButton()->SetBounds(TRect{right - 86, 6, right - 66, 24});
    }
    // In window coordinates, band included: Close at 280..300 by 6..24 gives (290, 15).
    QPoint Centre(TCaptionButton* button) const {
        const TRect b = button->Bounds();
        return QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    // The message carries screen coordinates packed into one parameter, so the window point is
    // translated first.
    LRESULT Hit(QPoint windowPoint) {
        const QPoint screen = mapToGlobal(windowPoint);
        return Perform(WM_NCHITTEST, 0, MAKELPARAM(screen.x(), screen.y()));
    }

    std::vector<std::string> clicks;
    int skinLoads = 0;
    // When false, BeforeNCPaint leaves the clip alone and the red of PaintNC covers the client
    // area too.
    bool excludeClient = true;

    // Loads nothing and only counts, so that a test can tell when the form asks for its skin.
    void LoadSkin() override { ++skinLoads; }
    // The shape: the window less its 10 rightmost columns.
    bool shaped = false;

    HRGN CreateFormRegion() override {
        return shaped ? CreateRectRgn(0, 0, Width() - 10, Height()) : nullptr;
    }

    // Fills the whole window, client area included; only the clip set in BeforeNCPaint keeps the
    // red inside the band.
    void PaintNC() override {
        const RECT whole{0, 0, Width(), Height()};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(Canvas()->Handle(), &whole, red);
        DeleteObject(red);
    }
    // Limits the context to the band, which is the window less the client rectangle. With 308 x
    // 232 and the inset 4, 28, 4, 4 the part cut out is 4..304 by 28..228.
    void BeforeNCPaint(HDC dc, bool exclude) override {
        if (!exclude || !excludeClient) return;
        const TRect inset = NonClientInset();
        POINT origin{};
        GetWindowOrgEx(dc, &origin);
        HRGN band = CreateRectRgn(0, 0, Width(), Height());
        HRGN client =
            CreateRectRgn(inset.left, inset.top, Width() - inset.right, Height() - inset.bottom);
        CombineRgn(band, band, client, RGN_DIFF);
        // A clip region is in device coordinates while the rectangles above are in window
        // coordinates. With an origin of (10, 20) the window point (10, 20) lies at device (0, 0),
        // so the region moves by the negative origin.
        OffsetRgn(band, -origin.x, -origin.y);
        SelectClipRgn(dc, band);
        // SelectClipRgn works with a copy of the region, so both regions can be deleted here.
        DeleteObject(client);
        DeleteObject(band);
    }

    void MinClicked(TObject*) { clicks.push_back("min"); }
    void MaxClicked(TObject*) { clicks.push_back("max"); }
    void RestoreClicked(TObject*) { clicks.push_back("restore"); }
    void CloseClicked(TObject*) { clicks.push_back("close"); }
    void CustomClicked(TObject*) { clicks.push_back("custom"); }
};

// A shown form with an active skin: client 300 x 200 at (100, 100).
std::unique_ptr<TFrameForm> ShownFrameForm(TFormBorderStyle style = bsSizeable) {
    auto form = std::make_unique<TFrameForm>();
    form->SetBorderStyle(style);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    form->ActivateSkin();
    // Last, because activating the skin adds the frame around the client: 300 + 4 + 4 = 308 wide
    // and 200 + 28 + 4 = 232 high, except for bsNone, which stays at 300 x 200.
    form->PlaceButtons();
    return form;
}

// Takes each form through three states: shown without a skin, with the frame drawn, and with the
// skin off again. The top inset of 28 is the top border of 4 plus a caption of 24. With kstClient
// the window grows around the client area; with kstWindow the window stays at 300 x 200 and the
// client area gives up the room.
TEST_F(BaseFormTest, AnActiveSkinMakesTheFormFramelessWithTheBandAsInsetKeepingTheClientSize) {
    const struct {
        TFormBorderStyle style;
        TKeepingSizeType keeping;
        TRect inset;
        int width, height;  // the window while the frame is drawn
    } cases[] = {
        {bsSizeable, kstClient, TRect{4, 28, 4, 4}, 308, 232},
        {bsSingle, kstClient, TRect{4, 28, 4, 4}, 308, 232},
        {bsNone, kstClient, TRect{0, 0, 0, 0}, 300, 200},
        {bsSizeable, kstWindow, TRect{4, 28, 4, 4}, 300, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style) * 10 + int(c.keeping));
        TFrameForm form;
        form.SetBorderStyle(c.style);
        form.SetKeepingSize(c.keeping);
        form.SetBounds(100, 100, 300, 200);
        form.Show();
        EXPECT_FALSE(form.DrawsFrame());
        form.ActivateSkin();
        EXPECT_TRUE(form.DrawsFrame());
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(Text(form.NonClientInset()), Text(c.inset));
        EXPECT_EQ(form.Width(), c.width);
        EXPECT_EQ(form.Height(), c.height);
        // Whatever was kept while the frame was drawn, taking it away leads every case back to 300
        // x 200 for both window and client.
        form.ActivateSkin(false);
        EXPECT_FALSE(form.DrawsFrame());
        EXPECT_EQ(Text(form.NonClientInset()), Text(TRect{0, 0, 0, 0}));
        EXPECT_EQ(form.ClientWidth(), 300);
        EXPECT_EQ(form.Width(), 300);
        EXPECT_EQ(form.Height(), 200);
    }
}

TEST_F(BaseFormTest, NewMetricsMoveTheClientArea) {
    auto form = ShownFrameForm();
    // The order is left, top, right, bottom, caption height, so the client area starts at x 6 and
    // y 3 + 30 = 33.
    form->NCMetrics()->SetAll(6, 3, 5, 7, 30);
    EXPECT_EQ(Text(form->NonClientInset()), Text(TRect{6, 33, 5, 7}));
    EXPECT_EQ(form->ClientOrigin(), form->mapToGlobal(QPoint(6, 33)));
}

TEST_F(BaseFormTest, HitTestAnswersBordersCaptionButtonsAndClient) {
    // The window is 308 x 232: borders 4, caption band to y 28, buttons at y 6..24 from the
    // right (Close 280..300, Max 258..278, Min 236..256, Custom 214..234, hidden), icon 12..28.
    struct Case {
        const char* what;
        QPoint point;
        LRESULT hit;
    };
    const Case cases[] = {
        {"top-left corner", QPoint(2, 2), HTTOPLEFT},
        {"top-right corner", QPoint(305, 2), HTTOPRIGHT},
        {"top border", QPoint(150, 2), HTTOP},
        {"left border", QPoint(2, 100), HTLEFT},
        {"x = NC.Left is not the border", QPoint(4, 100), HTCLIENT},
        {"right border", QPoint(305, 100), HTRIGHT},
        {"bottom border", QPoint(150, 230), HTBOTTOM},
        {"bottom-left corner", QPoint(2, 230), HTBOTTOMLEFT},
        {"bottom-right corner", QPoint(305, 230), HTBOTTOMRIGHT},
        {"caption", QPoint(150, 10), HTCAPTION},
        {"caption band below CaptionHeight", QPoint(150, 26), HTCAPTION},
        {"client", QPoint(150, 100), HTCLIENT},
        {"icon", QPoint(20, 18), HTSYSMENU},
        {"minimize", QPoint(246, 15), HTMINBUTTON},
        {"maximize", QPoint(268, 15), HTMAXBUTTON},
        {"close", QPoint(290, 15), HTCLOSE},
        {"hidden custom button", QPoint(224, 15), HTCAPTION},
    };
    auto form = ShownFrameForm();
    // The points in the table are worked out for this width, so with another one the results would
    // mean nothing.
    ASSERT_EQ(form->Width(), 308);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(form->Hit(c.point), c.hit);
    }
    // A disabled Close button still claims its area: the answer is HTOBJECT and not HTCAPTION, so
    // a press there does not start moving the form. A disabled icon, in contrast, gives its area
    // up to the caption.
    form->CloseButton()->SetEnabled(false);
    form->SysMenuIcon()->SetEnabled(false);
    EXPECT_EQ(form->Hit(QPoint(290, 15)), HTOBJECT);
    EXPECT_EQ(form->Hit(QPoint(20, 18)), HTCAPTION);
}

TEST_F(BaseFormTest, HitTestDependsOnBorderStyleAndState) {
    {
        SCOPED_TRACE("single border: no sizing edges; above the client is caption");
        auto form = ShownFrameForm(bsSingle);
        // The same point answers HTLEFT on a sizeable form; here the border is there but cannot be
        // dragged.
        EXPECT_EQ(form->Hit(QPoint(2, 100)), HTBORDER);
        EXPECT_EQ(form->Hit(QPoint(2, 2)), HTCAPTION);
        EXPECT_EQ(form->Hit(QPoint(20, 18)), HTSYSMENU);
    }
    {
        SCOPED_TRACE("tool window: the icon is not tested");
        auto form = ShownFrameForm(bsToolWindow);
        EXPECT_EQ(form->Hit(QPoint(20, 18)), HTCAPTION);
    }
    {
        SCOPED_TRACE("maximized: no sizing edges");
        auto form = ShownFrameForm();
        form->DoMaximize();
        // The window has grown, but x 2 still lies in its left border of 4.
        EXPECT_EQ(form->Hit(QPoint(2, 100)), HTBORDER);
    }
    {
        SCOPED_TRACE("no border: the caption zone is the top of the client, a label stays client");
        auto form = ShownFrameForm(bsNone);
        // Owned by the form, which deletes it.
        auto* label = new TLabel(form.get());
        label->SetParent(form.get());
        label->SetAutoSize(false);
        label->SetBounds(140, 5, 40, 15);
        // No control lies at (100, 10), so the form can be dragged there. (150, 10) falls on the
        // label at 140..180 by 5..20 and stays client, y 2 is above the caption zone, and y 100 is
        // far below it.
        EXPECT_EQ(form->Hit(QPoint(100, 10)), HTCAPTION);
        EXPECT_EQ(form->Hit(QPoint(150, 10)), HTCLIENT);
        EXPECT_EQ(form->Hit(QPoint(100, 2)), HTCLIENT);
        EXPECT_EQ(form->Hit(QPoint(2, 100)), HTCLIENT);
    }
}

TEST_F(BaseFormTest, APressAndReleaseOnACaptionButtonClicksItOnlyWhenBothAreOnIt) {
    struct Case {
        const char* what;
        // A pointer to the getter rather than to a button, because each case makes its own form
        // and the button exists only then.
        TCaptionButton* (TBaseForm::*button)() const;
        QPoint releaseOffset;
        std::vector<std::string> clicks;
    };
    const Case cases[] = {
        {"min", &TBaseForm::MinButton, QPoint(), {"min"}},
        {"max", &TBaseForm::MaxButton, QPoint(), {"max"}},
        {"close", &TBaseForm::CloseButton, QPoint(), {"close"}},
        {"custom", &TBaseForm::CustomButton, QPoint(), {"custom"}},
        {"released off the button", &TBaseForm::CloseButton, QPoint(0, 40), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = ShownFrameForm();
        TCaptionButton* button = (form.get()->*c.button)();
        // The custom button starts hidden, and a hidden button is passed over by the hit test.
        button->SetVisible(true);
        const QPoint at = form->Centre(button);
        QTest::mousePress(form.get(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(button->Pressed());
        // The offset of 40 moves the release from y 15 to y 55, into the client area. The button
        // lets go either way, but only a release on it runs the handler.
        QTest::mouseRelease(form.get(), Qt::LeftButton, {}, at + c.releaseOffset);
        EXPECT_FALSE(button->Pressed());
        EXPECT_EQ(form->clicks, c.clicks);
    }
}

TEST_F(BaseFormTest, ADisabledCloseButtonConsumesThePressAndDoesNothing) {
    auto form = ShownFrameForm();
    form->CloseButton()->SetEnabled(false);
    const TRect before = form->BoundsRect();
    const QPoint at = form->Centre(form->CloseButton());
    QTest::mousePress(form.get(), Qt::LeftButton, {}, at);
    // Built by hand to carry the held left button. Had the press begun a caption drag, this move
    // of 30 left and 20 down would shift the form, which the bounds check at the end would notice.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(-30, 20)),
                     QPointF(form->mapToGlobal(at + QPoint(-30, 20))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form.get(), &move);
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(form->clicks.empty());
    EXPECT_EQ(Text(form->BoundsRect()), Text(before));
}

TEST_F(BaseFormTest, MovingTheMouseMakesButtonsHotAndLeavingClearsThem) {
    auto form = ShownFrameForm();
    // Sends the move straight to the form with no button held, so the test does not depend on
    // where the real cursor is.
    const auto moveTo = [&form](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(form->mapToGlobal(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &move);
    };
    moveTo(form->Centre(form->MinButton()));
    EXPECT_TRUE(form->MinButton()->Hot());
    form->MaxButton()->SetEnabled(false);
    moveTo(form->Centre(form->MaxButton()));
    // Moving onto the disabled button still cools the one left behind, though the disabled button
    // does not become hot itself.
    EXPECT_FALSE(form->MinButton()->Hot());
    EXPECT_FALSE(form->MaxButton()->Hot());
    moveTo(form->Centre(form->CloseButton()));
    EXPECT_TRUE(form->CloseButton()->Hot());
    moveTo(QPoint(150, 100));
    EXPECT_FALSE(form->CloseButton()->Hot());
}

TEST_F(BaseFormTest, SystemCommandsEndInTheButtonsOnClick) {
    // The low four bits of the command are used by Windows itself, so the form has to mask them
    // off before comparing; SC_CLOSE with 0x2 added must still arrive as close.
    const struct {
        WPARAM command;
        const char* click;
    } cases[] = {
        {SC_MINIMIZE, "min"},
        {SC_MAXIMIZE, "max"},
        {SC_RESTORE, "restore"},
        {SC_CLOSE | 0x2, "close"},
    };
    // One form can take all the commands in a row, since its handlers record the click and leave
    // the window as it is.
    auto form = ShownFrameForm();
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        form->Perform(WM_SYSCOMMAND, c.command, 0);
        expected.push_back(c.click);
    }
    EXPECT_EQ(form->clicks, expected);
    // Another key than the space bar swallows the keyboard menu.
    form->Perform(WM_SYSCOMMAND, SC_KEYMENU, 'F');
    // The menu is null until it has been opened once, so null shows that the key did not open it.
    EXPECT_EQ(form->SystemMenu(), nullptr);
}

TEST_F(BaseFormTest, AltSpaceOpensTheSystemMenuWhoseItemsFollowTheState) {
    auto form = ShownFrameForm();
    QTest::keyClick(form.get(), Qt::Key_Space, Qt::AltModifier);
    QMenu* menu = form->SystemMenu();
    ASSERT_NE(menu, nullptr);
    // In window coordinates; x 12 is the left edge of the icon.
    EXPECT_EQ(menu->pos(), form->mapToGlobal(QPoint(12, 26)));
    std::map<WPARAM, bool> enabled;
    QAction* close = nullptr;
    for (QAction* action : menu->actions()) {
        // Separators carry no command and would otherwise end up in the map.
        if (action->isSeparator()) continue;
        const WPARAM command = WPARAM(action->data().toULongLong());
        enabled[command] = action->isEnabled();
        if (command == SC_CLOSE) close = action;
    }
    // In the normal state only Restore is disabled, since there is nothing to restore from.
    const std::map<WPARAM, bool> normal{{SC_RESTORE, false}, {SC_MOVE, true},     {SC_SIZE, true},
                                        {SC_MINIMIZE, true}, {SC_MAXIMIZE, true}, {SC_CLOSE, true}};
    EXPECT_EQ(enabled, normal);
    // The default item is the one a double click on the caption stands for in this state.
    EXPECT_EQ(WPARAM(menu->defaultAction()->data().toULongLong()), SC_MAXIMIZE);
    ASSERT_NE(close, nullptr);
    close->trigger();
    menu->hide();
    EXPECT_FALSE(form->SystemMenuOpen());
    // The command may arrive only after the menu has closed, so the event loop has to run before
    // the click is recorded.
    ASSERT_TRUE(RunUntil([&form] { return !form->clicks.empty(); }));
    EXPECT_EQ(form->clicks, std::vector<std::string>{"close"});
}

// The first click opens the menu. The second is played as the menu closing while the cursor is
// over the icon, and the time since the first click decides whether it counts as a double click.
// With 60000 ms it is sure to be in time, with 0 never.
TEST_F(BaseFormTest, ASecondClickOnTheIconWithinTheDoubleClickTimeCloses) {
    // The interval belongs to the whole application, so it is kept and put back after the loop.
    const int interval = QApplication::doubleClickInterval();
    for (const int doubleClick : {60000, 0}) {
        SCOPED_TRACE(doubleClick);
        QApplication::setDoubleClickInterval(doubleClick);
        auto form = ShownFrameForm();
        const QPoint icon = form->Centre(form->SysMenuIcon());
        QTest::mouseClick(form.get(), Qt::LeftButton, {}, icon);
        ASSERT_NE(form->SystemMenu(), nullptr);
        // Must come before hide(), because the form looks at the cursor position once the menu
        // closes.
        QCursor::setPos(form->mapToGlobal(icon));
        form->SystemMenu()->hide();
        // Gives a delayed close the chance to arrive; with an interval of 0 it shows that none
        // does.
        QApplication::processEvents();
        EXPECT_EQ(form->clicks,
                  doubleClick ? std::vector<std::string>{"close"} : std::vector<std::string>{});
    }
    QApplication::setDoubleClickInterval(interval);
}

TEST_F(BaseFormTest, MaximizeCoversTheWorkAreaWithTheSystemBordersOffScreenAndRestores) {
    const TRect work = WorkArea();
    auto form = ShownFrameForm();
    const TRect normal = form->BoundsRect();
    QTest::mouseDClick(form.get(), Qt::LeftButton, {}, QPoint(150, 12));
    EXPECT_EQ(form->WindowState(), wsMaximized);
    // The window reaches 4 pixels past the work area on each side, which is the system border
    // width of a sizeable form, so the borders fall outside it.
    EXPECT_EQ(Text(form->BoundsRect()),
              Text(TRect{work.left - 4, work.top - 4, work.right + 4, work.bottom + 4}));
    EXPECT_FALSE(form->MaxButton()->Visible());
    EXPECT_TRUE(form->RestoreButton()->Visible());
    // The same double click now restores, and the bounds must come back exactly as they were.
    QTest::mouseDClick(form.get(), Qt::LeftButton, {}, QPoint(150, 12));
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_EQ(Text(form->BoundsRect()), Text(normal));
    EXPECT_TRUE(form->MaxButton()->Visible());
    EXPECT_FALSE(form->RestoreButton()->Visible());
}

TEST_F(BaseFormTest, CaptionButtonsFollowBorderIconsAndBorderStyle) {
    // The first value is converted to the set type, so that the others are added to a set and not
    // to a plain number.
    const TBorderIcons all = TBorderIcons(biSystemMenu) | biMinimize | biMaximize;
    // The icons and the style both count. A dialog hides Min and Max although its icons include
    // them, and a form with biMinimize but no biMaximize keeps Max visible but disabled.
    const struct {
        TFormBorderStyle style;
        TBorderIcons icons;
        // icon, min, max, restore, close visible; max enabled
        std::array<bool, 6> expected;
    } cases[] = {
        {bsSizeable, all, {true, true, true, false, true, true}},
        {bsSingle, TBorderIcons(biSystemMenu) | biMinimize, {true, true, true, false, true, false}},
        {bsSizeable, TBorderIcons(biSystemMenu), {true, false, false, true, true, false}},
        {bsDialog, all, {true, false, false, false, true, true}},
        {bsToolWindow, TBorderIcons(), {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style) * 100 + int(c.icons));
        TFrameForm form;
        form.SetBorderStyle(c.style);
        form.SetBorderIcons(c.icons);
        // The form is not shown here, so the buttons are brought up to date by an explicit call.
        form.UpdateCaptionButtons();
        const std::array<bool, 6> seen{
            form.SysMenuIcon()->Visible(), form.MinButton()->Visible(),
            form.MaxButton()->Visible(),   form.RestoreButton()->Visible(),
            form.CloseButton()->Visible(), form.MaxButton()->Enabled()};
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(BaseFormTest, CaptionButtonsTakeTheirPartsPositionsInTheWindow) {
    auto form = ShownFrameForm();
    // Declared after the form and therefore destroyed before it; the last line of the test
    // detaches it so that the button is not left pointing to a dead part.
    TSkinItemPart close(nullptr);
    close.Position.RelPos = 3;  // anchored to the top-right corner
    close.Position.X = 30;
    close.Position.Y = 5;
    close.Position.Width = 20;
    close.Position.Height = 18;
    form->CloseButton()->SetFormPart(&close);
    // Replaces the bounds that PlaceButtons gave the button.
    form->LayoutCaptionButtons();
    // The part is placed within the whole window, band included, and not within the client area.
    const TRect expected = close.Position.CalcRect(TRect{0, 0, form->Width(), form->Height()});
    EXPECT_EQ(Text(form->CloseButton()->Bounds()), Text(expected));
    // Sizing the form is enough to move the button; no further layout call is made.
    form->SetBounds(form->Left(), form->Top(), 400, 300);
    EXPECT_EQ(Text(form->CloseButton()->Bounds()),
              Text(close.Position.CalcRect(TRect{0, 0, 400, 300})));
    form->CloseButton()->SetFormPart(nullptr);
}

TEST_F(BaseFormTest, CaptionButtonBoundsTakeABackwardRightOrBottomAsASize) {
    TFrameForm form;
    TCaptionButton* button = form.CustomButton();
    // 5 is less than the left edge 10, so it is taken as a width: 10 + 5 = 15. In the same way 8
    // is less than 20 and gives 20 + 8 = 28.
    button->SetBounds(TRect{10, 20, 5, 8});
    EXPECT_EQ(Text(button->Bounds()), Text(TRect{10, 20, 15, 28}));
    // Both values lie past their opposite edges, so they stay coordinates.
    button->SetBounds(TRect{10, 20, 30, 40});
    EXPECT_EQ(Text(button->Bounds()), Text(TRect{10, 20, 30, 40}));
}

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// PaintNC fills everything red over a blue ground, so a blue client pixel proves that the paint
// was held back there. This takes both the buffer and the exclusion: painting straight into the
// context reaches the client even in the case where excludeClient is set.
TEST_F(BaseFormTest, BufferedFramePaintingKeepsWhatTheMaskLeavesOut) {
    const struct {
        const char* what;
        bool buffered;
        bool excludeClient;
        COLORREF client;
    } cases[] = {
        {"buffered, client excluded", true, true, kBlue},
        {"buffered, nothing excluded", true, false, kRed},
        {"straight into the context", false, true, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = ShownFrameForm();
        form->grab();
        form->excludeClient = c.excludeClient;
        // A window context starts at the window's corner and not at the client area, so the points
        // below are window points.
        HDC dc = GetWindowDC(form->Handle());
        const RECT whole{0, 0, form->Width(), form->Height()};
        // Any pixel that is still blue afterwards was left alone by the frame painting.
        Fill(dc, whole, kBlue);
        form->DrawNCArea(dc, whole, true, c.buffered,
                         TNCPaintProc(form.get(), &TFrameForm::PaintNC));
        EXPECT_EQ(GetPixel(dc, 1, 1), kRed);
        // Lies in the bottom-right of the band, whose right border is 304..307 and bottom border
        // 228..231.
        EXPECT_EQ(GetPixel(dc, 306, 230), kRed);
        // The first pixel of the client area, where an inset that is off by one would show.
        EXPECT_EQ(GetPixel(dc, 4, 28), c.client);
        EXPECT_EQ(GetPixel(dc, 150, 100), c.client);
        ReleaseDC(form->Handle(), dc);
    }
}

TEST_F(BaseFormTest, TheShownWindowHasTheFrameAroundTheClientPaint) {
    auto form = ShownFrameForm();
    form->SetColor(clLime);
    const QImage shown = form->grab().toImage();
    EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(150, 20), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(4, 28), qRgb(0, 255, 0));
    // The last pixel of the client area, which ends before (304, 228); with (4, 28) it checks two
    // opposite corners.
    EXPECT_EQ(shown.pixel(303, 227), qRgb(0, 255, 0));
}

TEST_F(BaseFormTest, PrintingWithTheFrameLeavesPixelsOutsideTheShapeUntouched) {
    auto form = ShownFrameForm();
    form->SetColor(clLime);
    form->shaped = true;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, form->Width(), form->Height());
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Needed only to make the memory context and a bitmap in the screen's format.
    ReleaseDC(nullptr, screen);
    // The ground colour marks what printing does not touch.
    Fill(dc, RECT{0, 0, form->Width(), form->Height()}, kBlue);
    // Asks for frame, background and client in one message, all into the memory context.
    form->Perform(WM_PRINT, WPARAM(dc), PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT);
    EXPECT_EQ(GetPixel(dc, 1, 1), kRed);
    EXPECT_EQ(GetPixel(dc, 150, 100), RGB(0, 255, 0));
    // The shape ends 10 columns before the right edge, at x 298 of 308, so x 303 lies outside it,
    // both at the height of the frame and of the client area.
    EXPECT_EQ(GetPixel(dc, form->Width() - 5, 1), kBlue);
    EXPECT_EQ(GetPixel(dc, form->Width() - 5, 100), kBlue);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back in
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(BaseFormTest, AnAutoDockingFormSnapsToTheWorkAreaEdgesItComesNear) {
    const TRect work = WorkArea();
    struct Case {
        const char* what;
        QPoint to;
        QPoint expected;
        TAutoDockPos dock;
    };
    // Distances of up to 9 snap and 10 does not, from either side: the right case overshoots the
    // edge by 9 and is pulled back. Near a corner both coordinates snap, but only one edge is
    // reported, here the bottom.
    const Case cases[] = {
        {"left", QPoint(work.left + 7, 200), QPoint(work.left, 200), dpLeft},
        {"top", QPoint(150, work.top - 6), QPoint(150, work.top), dpTop},
        {"right", QPoint(work.right - 300 + 9, 200), QPoint(work.right - 300, 200), dpRight},
        {"bottom wins over left", QPoint(work.left + 3, work.bottom - 200 - 4),
         QPoint(work.left, work.bottom - 200), dpBottom},
        {"out of reach", QPoint(work.left + 10, 200), QPoint(work.left + 10, 200), dpNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFrameForm form;
        // Set before docking is switched on, so that only the second SetBounds can snap.
        form.SetBounds(100, 100, 300, 200);
        form.SetAutoDock(true);
        form.SetBounds(c.to.x(), c.to.y(), 300, 200);
        EXPECT_EQ(QPoint(form.Left(), form.Top()), c.expected);
        EXPECT_EQ(form.DockPos(), c.dock);
    }
}

TEST_F(BaseFormTest, WithoutAWindowManagerTheFormMovesAndSizesItselfWithTheMouse) {
    struct Case {
        const char* what;
        QPoint press;
        QPoint delta;
        TRect expected;  // from (100, 100, 408, 332)
    };
    // A sizing border changes its own edges only: pulling the right one by (25, 7) gives 408 + 25
    // = 433 and ignores the 7. The short caption move is 4 + 2 = 6 pixels long, too little to
    // begin a drag. Pulling the top border down by 500 would pass the bottom edge; it stops at
    // 299, which leaves 33 rows.
    const Case cases[] = {
        {"caption moves", QPoint(150, 12), QPoint(30, 20), TRect{130, 120, 438, 352}},
        {"a caption move short of the drag distance", QPoint(150, 12), QPoint(4, 2),
         TRect{100, 100, 408, 332}},
        {"right border sizes", QPoint(305, 100), QPoint(25, 7), TRect{100, 100, 433, 332}},
        {"bottom-left corner sizes", QPoint(2, 230), QPoint(-10, 15), TRect{90, 100, 408, 347}},
        {"top border keeps a minimal height", QPoint(150, 2), QPoint(0, 500),
         TRect{100, 299, 408, 332}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = ShownFrameForm();
        ASSERT_EQ(Text(form->BoundsRect()), Text(TRect{100, 100, 408, 332}));
        // Kept in screen coordinates, because the window moves away under the cursor during the
        // drag.
        const QPoint start = form->mapToGlobal(c.press);
        QTest::mousePress(form.get(), Qt::LeftButton, {}, c.press);
        // Goes half the way first and then the whole, so a form that adds up the distances wrongly
        // would end in the wrong place.
        for (int step = 1; step <= 2; ++step) {
            const QPoint global = start + c.delta * step / 2;
            // The local point is worked out anew for each event, as the window may have moved
            // since the last one.
            QMouseEvent move(QEvent::MouseMove, QPointF(form->mapFromGlobal(global)),
                             QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form.get(), &move);
        }
        const QPoint end = start + c.delta;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(form->mapFromGlobal(end)),
                            QPointF(end), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &release);
        EXPECT_EQ(Text(form->BoundsRect()), Text(c.expected));
        // The grab is over: a later move changes nothing.
        QMouseEvent later(QEvent::MouseMove, QPointF(10, 100), QPointF(end + QPoint(50, 50)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &later);
        EXPECT_EQ(Text(form->BoundsRect()), Text(c.expected));
    }
}

TEST_F(BaseFormTest, AModalFormIsOwnedByTheActiveWindowOrItsOwnersForm) {
    TForm active(nullptr);
    active.SetBounds(50, 50, 200, 150);
    active.Show();
    QApplication::setActiveWindow(&active);
    TForm owning(nullptr);
    auto* panel = new TPanel(&owning);
    panel->SetParent(&owning);
    owning.Show();
    // Showing the second form may have made it active; the first must be active again so that the
    // two cases expect different owners.
    QApplication::setActiveWindow(&active);
    const struct {
        const char* what;
        TComponent* owner;
        TCustomForm* expected;
    } cases[] = {
        {"the active window", nullptr, &active},
        {"the form of a windowed owner", panel, &owning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With a null owner the active window is taken; with the panel, the form it sits on is
        // taken although another window is active.
        TFrameForm modal(c.owner);
        HWND owner = nullptr;
        bool ownerEnabled = true;
        // ShowModal does not return until the form is closed, so the checks are queued beforehand
        // and run inside its loop. Setting the modal result at their end is what closes the form.
        Later([&] {
            owner = GetWindow(modal.Handle(), GW_OWNER);
            ownerEnabled = IsWindowEnabled(c.expected->Handle());
            modal.SetModalResult(mrOk);
        });
        EXPECT_EQ(modal.ShowModal(), mrOk);
        EXPECT_EQ(owner, c.expected->Handle());
        EXPECT_FALSE(ownerEnabled);
        // The owner is disabled only while the modal form runs and must be usable again
        // afterwards.
        EXPECT_TRUE(IsWindowEnabled(c.expected->Handle()));
        // Closing the modal form can pass activation on, so the starting state is set again for
        // the next case.
        QApplication::setActiveWindow(&active);
    }
}

TEST_F(BaseFormTest, ClampToWorkAreaMovesRightAndBottomEdgesInFirst) {
    const TRect w = WorkArea();
    const struct {
        TRect bounds;
        TRect expected;
    } cases[] = {
        {TRect{w.right - 50, w.top + 10, w.right + 50, w.top + 60},
         TRect{w.right - 100, w.top + 10, w.right, w.top + 60}},
        {TRect{w.left - 20, w.bottom - 10, w.left + 80, w.bottom + 40},
         TRect{w.left, w.bottom - 50, w.left + 100, w.bottom}},
        {TRect{w.left - 10, w.top - 10, w.right + 10, w.top + 40},
         TRect{w.left, w.top, w.right + 20, w.top + 50}},
        {TRect{w.left + 5, w.top + 5, w.left + 50, w.top + 50},
         TRect{w.left + 5, w.top + 5, w.left + 50, w.top + 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.bounds));
        EXPECT_EQ(Text(ClampToWorkArea(c.bounds)), Text(c.expected));
    }
}

TEST_F(BaseFormTest, CenterWindowCentresOverAWindowOrTheScreenInsideTheWorkArea) {
    const TRect w = WorkArea();
    TForm over(nullptr);
    over.SetBounds(w.left + 100, w.top + 100, 300, 200);
    over.Show();
    TForm window(nullptr);
    window.SetBounds(0, 0, 100, 60);
    window.Show();
    // Horizontally 100 + (300 - 100) / 2 = 200, vertically 100 + (200 - 60) / 2 = 170, both from
    // the work area's corner.
    CenterWindow(over.Handle(), window.Handle());
    EXPECT_EQ(QPoint(window.Left(), window.Top()), QPoint(w.left + 200, w.top + 170));
    over.SetBounds(w.right - 100, w.top + 100, 100, 100);
    window.SetBounds(0, 0, 300, 60);
    // Centred, the window would start at right - 100 + (100 - 300) / 2 = right - 200 and stick out
    // by 100, so it is moved in to right - 300. Vertically 100 + (100 - 60) / 2 = 120 fits as it
    // is.
    CenterWindow(over.Handle(), window.Handle());
    EXPECT_EQ(QPoint(window.Left(), window.Top()), QPoint(w.right - 300, w.top + 120));
    // With no window to centre over, the whole screen counts and not just its work area.
    CenterWindow(nullptr, window.Handle());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.Left(), screen.x() + (screen.width() - 300) / 2);
}

TEST_F(BaseFormTest, FindBlockingPopupFindsTheVisibleEnabledWindowOwnedByTheWindow) {
    TForm blocked(nullptr);
    blocked.Show();
    TForm unrelated(nullptr);
    unrelated.Show();
    TForm popup(nullptr);
    popup.Show();
    // For a top-level window this index sets the owner and not a parent, which is the link the
    // search follows.
    SetWindowLongPtr(popup.Handle(), GWLP_HWNDPARENT, LONG_PTR(HandleNumber(blocked.Handle())));
    popup.raise();
    // The unrelated form is visible and enabled as well, but has no tie to the blocked one and
    // must be passed over.
    EXPECT_EQ(FindBlockingPopup(blocked.Handle()), popup.Handle());
    popup.Hide();
    EXPECT_EQ(FindBlockingPopup(blocked.Handle()), nullptr);
}

// The system values depend on the style: a border of 4 for the sizeable styles and 3 for the
// others, a caption of 16 for tool windows and 19 otherwise. The drawn frame does not follow them;
// its inset comes from NCMetrics and is the same for all five.
TEST_F(BaseFormTest, SystemMetricsFollowTheBorderStyle) {
    const struct {
        TFormBorderStyle style;
        int border, caption;
        TRect inset;  // the default NCMetrics while the frame is drawn
    } cases[] = {
        {bsSizeable, 4, 19, TRect{4, 28, 4, 4}},    {bsSingle, 3, 19, TRect{4, 28, 4, 4}},
        {bsDialog, 3, 19, TRect{4, 28, 4, 4}},      {bsToolWindow, 3, 16, TRect{4, 28, 4, 4}},
        {bsSizeToolWin, 4, 16, TRect{4, 28, 4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        auto form = ShownFrameForm(c.style);
        const TNCMetrics& sys = form->SystemMetrics();
        EXPECT_EQ(Text(TRect{sys.Left(), sys.Top(), sys.Right(), sys.Bottom()}),
                  Text(TRect{c.border, c.border, c.border, c.border}));
        EXPECT_EQ(sys.CaptionHeight(), c.caption);
        EXPECT_EQ(Text(form->NonClientInset()), Text(c.inset));
    }
}

TEST_F(BaseFormTest, TheFormsHintIsTheHintOfTheCaptionButtonUnderTheCursor) {
    auto form = ShownFrameForm();
    form->MinButton()->SetHint("Minimize");
    form->CloseButton()->SetHint("Close");
    // The hint message works in client coordinates, so window points have the client offset taken
    // off. The centre of Close at (290, 15) becomes (286, -13); points in the caption have a
    // negative y.
    const QPoint offset = form->ClientOffset();
    const struct {
        QPoint window;
        QString hint;
    } cases[] = {
        {form->Centre(form->MinButton()), "Minimize"},
        {form->Centre(form->CloseButton()), "Close"},
        {form->Centre(form->MaxButton()), "form"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint.toStdString());
        THintInfo info;
        info.HintControl = form.get();
        info.CursorPos = c.window - offset;
        info.HintStr = "form";
        form->Perform(CM_HINTSHOW, 0, LPARAM(&info));
        EXPECT_EQ(info.HintStr, c.hint);
    }
    THintInfo info;
    info.HintControl = form.get();
    info.CursorPos = form->Centre(form->CloseButton()) - offset;
    form->Perform(CM_HINTSHOW, 0, LPARAM(&info));
    // The rectangle in which the hint stays valid is in client coordinates too: 280, 6, 300, 24
    // becomes 276, -22, 296, -4.
    const TRect close = form->CloseButton()->Bounds();
    EXPECT_EQ(Text(info.CursorRect),
              Text(TRect{close.left - offset.x(), close.top - offset.y(), close.right - offset.x(),
                         close.bottom - offset.y()}));
}

TEST_F(BaseFormTest, ADockedFormSlidesOutLeavingAStripAndBack) {
    const TRect work = WorkArea();
    struct TDockLog {
        std::vector<std::string> events;
        void Before(TObject*) { events.push_back("before"); }
        void After(TObject*) { events.push_back("after"); }
    } log;
    // Created after the log and so destroyed before it, which keeps the handlers from outliving
    // what they write to.
    auto form = ShownFrameForm();
    form->OnBeforeDock = TNotifyEvent(&log, &TDockLog::Before);
    form->OnAfterDock = TNotifyEvent(&log, &TDockLog::After);
    form->SetAutoDock(true);
    // 3 pixels from the top edge is near enough to snap, which docks the form there and is needed
    // before it can slide.
    form->SetBounds(200, work.top + 3, form->Width(), form->Height());
    ASSERT_EQ(form->DockPos(), dpTop);
    form->DockSlide(true);
    EXPECT_TRUE(form->Collapsed());
    // The bottom edge ends up at work.top + 2, so a strip of 2 rows stays on the screen.
    EXPECT_EQ(form->Top(), work.top + 2 - form->Height());
    EXPECT_EQ(form->Left(), 200);
    form->DockSlide(false);
    EXPECT_FALSE(form->Collapsed());
    EXPECT_EQ(form->Top(), work.top);
    // Sliding out and sliding back each fire their own pair.
    EXPECT_EQ(log.events, (std::vector<std::string>{"before", "after", "before", "after"}));
    // Undocked forms do not slide.
    form->SetDockPos(dpNone);
    form->DockSlide(true);
    EXPECT_FALSE(form->Collapsed());
}

TEST_F(BaseFormTest, ATaskIconFormHasNoOwnerWindow) {
    for (const bool taskIcon : {false, true}) {
        SCOPED_TRACE(taskIcon);
        TFrameForm form;
        form.SetTaskIcon(taskIcon);
        form.Show();
        // Compares two truth values: with the task icon there must be no owner, without it there
        // must be one.
        EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER) == nullptr, taskIcon);
    }
}

TEST_F(BaseFormTest, TheHintWindowIsTallerStaysOnTheDesktopAndSizesToItsText) {
    TKQHintWindow hint(nullptr);
    // The area spanned by all screens together, without leaving out task bars.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const int right = desktop.x() + desktop.width();
    const int bottom = desktop.y() + desktop.height();
    const struct {
        const char* what;
        TRect rect;
        TRect expected;
    } cases[] = {
        {"inside", TRect{10, 20, 60, 36}, TRect{10, 20, 60, 40}},
        {"past the bottom-right corner", TRect{right - 20, bottom - 5, right + 30, bottom + 11},
         TRect{right - 50, bottom - 20, right, bottom}},
        {"past the top-left corner", TRect{-30, -10, 20, 6}, TRect{0, 0, 50, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hint.ActivateHint(c.rect, "Hint");
        EXPECT_EQ(Text(hint.BoundsRect()), Text(c.expected));
        EXPECT_TRUE(hint.isVisible());
    }
    // Changing the caption alone fits the window to the text, with 6 added to the width and 4 to
    // the height.
    hint.SetCaption("A longer text");
    const QSize text = hint.fontMetrics().size(0, "A longer text");
    EXPECT_EQ(hint.Width(), text.width() + 6);
    EXPECT_EQ(hint.Height(), text.height() + 4);
}

TEST_F(BaseFormTest, TheHintWindowAnimatesOnlyShortTextsAfterAQuietSpell) {
    TKQHintWindow hint(nullptr);
    // 120 characters are too long to animate. As nothing was animated, the short text that follows
    // still gets its animation.
    hint.ActivateHint(TRect{10, 20, 60, 36}, QString(120, 'x'));
    EXPECT_EQ(hint.LastAnimation(), TKQHintWindow::saNone);
    hint.ActivateHint(TRect{10, 20, 60, 36}, "Short");
    EXPECT_NE(hint.LastAnimation(), TKQHintWindow::saNone);
    EXPECT_NE(hint.LastAnimation(), TKQHintWindow::saFade);  // no compositor offscreen
    // Even with the window given up, the next short text comes right after an animated one, so
    // there has been no quiet spell and it appears at once.
    hint.ReleaseHandle();
    hint.ActivateHint(TRect{10, 20, 60, 36}, "Short");
    EXPECT_EQ(hint.LastAnimation(), TKQHintWindow::saNone);
}

TEST_F(BaseFormTest, InstallFormBaseMakesItTheApplicationsHintWindow) {
    // A global setting for the whole application, so the former value is put back at the end of
    // the test.
    const THintWindowClass previous = HintWindowClass;
    InstallFormBase();
    // Calls the installed factory without an owner, so the pointer here is the one that deletes
    // the window.
    std::unique_ptr<THintWindow> window(HintWindowClass(nullptr));
    EXPECT_NE(dynamic_cast<TKQHintWindow*>(window.get()), nullptr);
    HintWindowClass = previous;
}

TEST_F(BaseFormTest, MinimizingStopsTheFrameAndRestoringBringsItBack) {
    auto form = ShownFrameForm();
    const TRect inset = form->NonClientInset();
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, form->Centre(form->MinButton()));
    EXPECT_EQ(form->clicks, std::vector<std::string>{"min"});
    // The click above only recorded itself, so the form is minimized by a direct call.
    form->DoMinimize();
    EXPECT_TRUE(form->isMinimized());
    EXPECT_FALSE(form->DrawsFrame());
    EXPECT_TRUE(form->RestoreButton()->Visible());
    // WindowState does not report the minimized state; isMinimized() has to be asked for that.
    EXPECT_EQ(form->WindowState(), wsNormal);
    form->DoRestore();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->DrawsFrame());
    // The frame comes back with its window flag and the same inset, not just with DrawsFrame().
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(Text(form->NonClientInset()), Text(inset));
    EXPECT_FALSE(form->RestoreButton()->Visible());
}

TEST_F(BaseFormTest, ARightClickOnTheCaptionOpensTheSystemMenuThere) {
    auto form = ShownFrameForm();
    // A right click in the client area is no business of the frame, so no menu is made.
    QTest::mouseClick(form.get(), Qt::RightButton, {}, QPoint(150, 100));
    EXPECT_EQ(form->SystemMenu(), nullptr);
    QTest::mouseClick(form.get(), Qt::RightButton, {}, QPoint(150, 12));
    ASSERT_NE(form->SystemMenu(), nullptr);
    // Opened from the caption the menu appears at the click, not below the icon as with Alt+Space.
    EXPECT_EQ(form->SystemMenu()->pos(), form->mapToGlobal(QPoint(150, 12)));
    form->SystemMenu()->hide();
}

TEST_F(BaseFormTest, SizingBordersShowSizingCursors) {
    const struct {
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {
        {QPoint(2, 100), Qt::SizeHorCursor},   {QPoint(305, 100), Qt::SizeHorCursor},
        {QPoint(150, 230), Qt::SizeVerCursor}, {QPoint(2, 2), Qt::SizeFDiagCursor},
        {QPoint(2, 230), Qt::SizeBDiagCursor}, {QPoint(150, 12), Qt::ArrowCursor},
    };
    auto form = ShownFrameForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        // No button is held, so this only hovers and does not size the form.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.at), QPointF(form->mapToGlobal(c.at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &move);
        EXPECT_EQ(form->cursor().shape(), c.shape);
    }
}

TEST_F(BaseFormTest, APressOnADisabledFormBringsForwardTheWindowItWaitsFor) {
    auto form = ShownFrameForm();
    TForm popup(nullptr);
    popup.SetBounds(500, 100, 100, 80);
    popup.Show();
    // Makes the popup owned by the form, which is how the form finds the window it waits for.
    SetWindowLongPtr(popup.Handle(), GWLP_HWNDPARENT, LONG_PTR(HandleNumber(form->Handle())));
    TForm other(nullptr);
    other.Show();
    // Some other window has to be active first, or the popup could already be active without the
    // click doing anything.
    QApplication::setActiveWindow(&other);
    ASSERT_EQ(GetActiveWindow(), other.Handle());
    form->SetEnabled(false);
    ASSERT_EQ(FindBlockingPopup(form->Handle()), popup.Handle());
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(150, 100));
    // Activation may follow later through the event loop, so the test waits for it.
    EXPECT_TRUE(RunUntil([&popup] { return GetActiveWindow() == popup.Handle(); }));
    form->SetEnabled(true);
}

TEST_F(BaseFormTest, DisablingTheSkinLetsTheWindowManagerFrameTheFormKeepingTheClientSize) {
    auto form = ShownFrameForm();
    ASSERT_EQ(form->skinLoads, 1);  // after construction, before the skin was active
    // Different from deactivating the skin: it stays loaded and active and is only kept from
    // drawing the frame.
    form->SetSkinEnabled(false);
    EXPECT_FALSE(form->DrawsFrame());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(QSize(form->ClientWidth(), form->ClientHeight()), QSize(300, 200));
    // Without a drawn band the window and the client area have the same size; enabling the skin
    // again adds the 8 and 32 pixels back.
    EXPECT_EQ(QSize(form->Width(), form->Height()), QSize(300, 200));
    form->SetSkinEnabled(true);
    EXPECT_EQ(form->skinLoads, 1);  // the skin is still active: nothing to load
    EXPECT_TRUE(form->DrawsFrame());
    EXPECT_EQ(QSize(form->ClientWidth(), form->ClientHeight()), QSize(300, 200));
    EXPECT_EQ(QSize(form->Width(), form->Height()), QSize(308, 232));
}

TEST_F(BaseFormTest, NonClientActivationRecordsTheCaptionStateAndAnswersItself) {
    auto form = ShownFrameForm();
    // The answer is 1 for deactivation too, because 0 would ask Windows to refuse the change.
    EXPECT_EQ(form->Perform(WM_NCACTIVATE, 0, 0), 1);
    EXPECT_FALSE(form->ActiveCaption());
    EXPECT_EQ(form->Perform(WM_NCACTIVATE, 1, 0), 1);
    EXPECT_TRUE(form->ActiveCaption());
}

TEST_F(BaseFormTest, TheIconCopyIsTheFormsIconAtSixteenPixels) {
    void* bits = nullptr;
    HBITMAP color = CreateTopDownSection32(32, 32, &bits);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // Opaque pixels, the left 16 columns red and the right 16 blue, so a scaled copy can be told
    // from a cropped one: a crop to 16 pixels would be one colour.
    for (int i = 0; i < 32 * 32; ++i) pixels[i] = (i % 32) < 16 ? 0xFFFF0000u : 0xFF0000FFu;
    HBITMAP mask = CreateBitmap(32, 32, 1, 1, nullptr);
    ICONINFO info{true, 0, 0, mask, color};
    TIcon icon;
    // CreateIconIndirect copies both bitmaps, so they can be deleted right after it.
    icon.SetHandle(CreateIconIndirect(&info));
    DeleteObject(color);
    DeleteObject(mask);
    TFrameForm form;
    form.SetIcon(&icon);
    TIcon* copy = form.SysMenuIcon()->IconCopy();
    ASSERT_FALSE(copy->Empty());
    EXPECT_EQ(QSize(copy->Width(), copy->Height()), QSize(16, 16));
    ICONINFO scaled{};
    // Returns new bitmaps that belong to the caller, which is why both are deleted further down.
    ASSERT_TRUE(GetIconInfo(copy->Handle(), &scaled));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, scaled.hbmColor);
    EXPECT_EQ(GetPixel(dc, 2, 8), RGB(255, 0, 0));
    // Column 13 of 16 comes from about column 26 of 32, in the blue half; column 2 comes from
    // about column 4, in the red one.
    EXPECT_EQ(GetPixel(dc, 13, 8), RGB(0, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(scaled.hbmColor);
    DeleteObject(scaled.hbmMask);
    // Asking again gives the same object, so callers must not delete it.
    EXPECT_EQ(form.SysMenuIcon()->IconCopy(), copy);
}

}  // namespace
