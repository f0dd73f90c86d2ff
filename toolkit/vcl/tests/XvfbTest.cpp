// Forms on a real X server (run under xvfb-run): activation of mapped top-level windows, the
// application losing the input focus, a modal form keeping input from its owner, mouse input
// through the window system's path, and the owner relation as the X server records it.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "vcl/Application.h"
#include "vcl/DragDrop.h"
#include "vcl/Forms.h"

namespace {

// Generous: a mapped window is usually active within a few milliseconds.
constexpr int kWaitMs = 5000;

// One QApplication on the X server for the whole run; the application objects are made anew
// for each test.
class XvfbTest : public ::testing::Test {
protected:
    static QApplication& App() {
        static int argc = 1;
        static char name[] = "VclXvfbTest";
        static char* argv[] = {name, nullptr};
        static QApplication* application = new QApplication(argc, argv);
        return *application;
    }

    void SetUp() override {
        ASSERT_EQ(App().platformName(), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    }
    void TearDown() override { DoneApplication(); }

    static bool IsActive(TCustomForm& form) {
        return form.HandleAllocated() && GetActiveWindow() == form.Handle() && form.Active();
    }
    static bool WaitActive(TCustomForm& form) {
        return QTest::qWaitFor([&] { return IsActive(form); }, kWaitMs);
    }

    static xcb_connection_t* Connection() {
        auto* x11 = App().nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->connection() : nullptr;
    }

    // The X server moves the input focus away from every window of the program.
    static void FocusNowhere() {
        xcb_set_input_focus(Connection(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_NONE, XCB_CURRENT_TIME);
        xcb_flush(Connection());
    }

    // The WM_TRANSIENT_FOR property of a mapped window as the X server holds it (0: none).
    static xcb_window_t TransientFor(QWidget& widget) {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(Connection(), 0, xcb_window_t(widget.winId()),
                             XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(Connection(), cookie, nullptr);
        xcb_window_t owner = 0;
        if (reply && xcb_get_property_value_length(reply) == sizeof(xcb_window_t))
            owner = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
        free(reply);
        return owner;
    }
};

// Logs the activation events of forms and of the application.
struct TActivationLog {
    std::vector<std::string> events;
    void Activated(TObject* sender) { events.push_back(NameOf(sender) + " activate"); }
    void Deactivated(TObject* sender) { events.push_back(NameOf(sender) + " deactivate"); }
    static std::string NameOf(TObject* sender) {
        auto* component = dynamic_cast<TComponent*>(sender);
        return component ? component->Name().toStdString() : "?";
    }
    void Watch(TCustomForm& form, const char* name) {
        form.SetName(name);
        form.OnActivate = TNotifyEvent(this, &TActivationLog::Activated);
        form.OnDeactivate = TNotifyEvent(this, &TActivationLog::Deactivated);
    }
};

// A control that notes the messages it is sent, by number.
class TRecordingControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<UINT> messages;
    void Dispatch(TMessage& message) override {
        messages.push_back(message.Msg);
        TCustomControl::Dispatch(message);
    }
    bool Got(UINT message) const {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
};

TEST_F(XvfbTest, ActivatingAWindowDeactivatesTheOther) {
    TActivationLog log;
    Application->OnActivate = TNotifyEvent(&log, &TActivationLog::Activated);
    Application->OnDeactivate = TNotifyEvent(&log, &TActivationLog::Deactivated);
    TForm first(nullptr);
    TForm second(nullptr);
    log.Watch(first, "first");
    log.Watch(second, "second");
    first.SetBounds(20, 20, 200, 120);
    second.SetBounds(260, 20, 200, 120);

    first.Show();
    ASSERT_TRUE(WaitActive(first));
    EXPECT_TRUE(Application->Active());
    EXPECT_EQ(Screen->ActiveForm(), &first);
    second.Show();
    ASSERT_TRUE(WaitActive(second));
    EXPECT_FALSE(first.Active());
    EXPECT_EQ(Screen->ActiveForm(), &second);
    EXPECT_EQ(Screen->Forms(0), &second);
    EXPECT_EQ(GetWindow(first.Handle(), GW_HWNDFIRST), second.Handle());

    SetActiveWindow(first.Handle());
    ASSERT_TRUE(WaitActive(first));
    EXPECT_EQ(GetWindow(first.Handle(), GW_HWNDFIRST), first.Handle());
    EXPECT_EQ(GetLastActivePopup(Application->Handle()), first.Handle());
    EXPECT_EQ(log.events, (std::vector<std::string>{"Application activate", "first activate",
                                                    "first deactivate", "second activate",
                                                    "second deactivate", "first activate"}));
}

TEST_F(XvfbTest, AModalFormKeepsInputFromItsDisabledOwner) {
    TForm owner(nullptr);
    owner.SetBounds(20, 20, 300, 200);
    auto* ownerPad = new TRecordingControl(&owner);
    ownerPad->SetParent(&owner);
    ownerPad->SetBounds(10, 10, 100, 60);
    int ownerClicks = 0;
    struct TCounter {
        int& clicks;
        void Clicked(TObject*) { ++clicks; }
    } counter{ownerClicks};
    ownerPad->OnClick = TNotifyEvent(&counter, &TCounter::Clicked);
    owner.Show();
    ASSERT_TRUE(WaitActive(owner));

    TForm dialog(nullptr);
    dialog.SetBounds(120, 120, 200, 100);
    dialog.SetPopupMode(pmAuto);
    bool seenInside = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitActive(dialog));
        EXPECT_EQ(GetWindow(dialog.Handle(), GW_OWNER), owner.Handle());
        EXPECT_FALSE(IsWindowEnabled(owner.Handle()));
        EXPECT_EQ(dialog.windowHandle()->transientParent(), owner.windowHandle());
        // A click on the owner reaches nothing while the dialog is up.
        QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(30, 30));
        QTest::qWait(0);
        EXPECT_EQ(ownerClicks, 0);
        EXPECT_TRUE(IsActive(dialog));
        seenInside = true;
        dialog.SetModalResult(mrOk);
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(seenInside);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    // The owner is active again and takes clicks.
    ASSERT_TRUE(WaitActive(owner));
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ownerClicks == 1; }, kWaitMs));
}

// Mouse input through the window system's path: a press, moves with the button held and a
// release beyond the control reach the control that captured the mouse, in its coordinates;
// a drag from one control onto another drops there.
TEST_F(XvfbTest, MousePressesMovesAndDragsReachTheControls) {
    TForm form(nullptr);
    form.SetBounds(20, 20, 320, 140);
    auto* source = new TRecordingControl(&form);
    auto* target = new TRecordingControl(&form);
    for (TRecordingControl* control : {source, target}) control->SetParent(&form);
    source->SetBounds(10, 10, 100, 100);
    target->SetBounds(200, 10, 100, 100);
    std::vector<std::string> events;
    struct THandlers {
        std::vector<std::string>& events;
        TControl* source;
        bool dragging = false;
        void Down(TObject*, TMouseButton, TShiftState, int x, int y) {
            events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
            if (dragging) source->BeginDrag(false);
        }
        void Move(TObject*, TShiftState shift, int x, int y) {
            if (shift & ssLeft)
                events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        }
        void Up(TObject*, TMouseButton, TShiftState, int x, int y) {
            events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
        }
        void Over(TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; }
        void Dropped(TObject*, TObject*, int x, int y) {
            events.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
        }
    } handlers{events, source};
    source->OnMouseDown = TMouseEvent(&handlers, &THandlers::Down);
    source->OnMouseMove = TMouseMoveEvent(&handlers, &THandlers::Move);
    source->OnMouseUp = TMouseEvent(&handlers, &THandlers::Up);
    target->OnDragOver = TDragOverEvent(&handlers, &THandlers::Over);
    target->OnDragDrop = TDragDropEvent(&handlers, &THandlers::Dropped);
    form.Show();
    ASSERT_TRUE(WaitActive(form));
    QWindow* window = form.windowHandle();

    // Form coordinates: the source's client (5, 5) is (15, 15); (150, 60) lies outside it.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseMove(window, QPoint(40, 30));
    QTest::mouseMove(window, QPoint(150, 60));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(150, 60));
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() >= 4; }, kWaitMs));
    EXPECT_EQ(events,
              (std::vector<std::string>{"down 5,5", "move 30,20", "move 140,50", "up 140,50"}));
    EXPECT_EQ(GetCapture(), nullptr);

    events.clear();
    handlers.dragging = true;
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseMove(window, QPoint(60, 40));
    QTest::mouseMove(window, QPoint(250, 60));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(250, 60));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !DragActive() && !events.empty() && events.back().starts_with("drop"); },
        kWaitMs));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "down 5,5");
    EXPECT_EQ(events.back(), "drop 50,50");
}

// The owner relation of a tool window reaches the X server as WM_TRANSIENT_FOR (Qt gives the
// property to tool windows and dialogs when they are mapped).
TEST_F(XvfbTest, AnOwnedWindowIsTransientForItsOwner) {
    TForm owner(nullptr);
    TForm tool(nullptr);
    owner.SetBounds(20, 20, 200, 150);
    tool.SetBounds(240, 20, 120, 80);
    tool.SetBorderStyle(bsToolWindow);
    tool.SetPopupParent(&owner);
    owner.Show();
    tool.Show();
    ASSERT_TRUE(WaitActive(tool));
    EXPECT_EQ(GetWindow(tool.Handle(), GW_OWNER), owner.Handle());
    EXPECT_TRUE(GetWindowLong(tool.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(TransientFor(tool), xcb_window_t(owner.winId()));
    // Owned by the application window (which has no X window), shown again: no longer the
    // owner form's.
    tool.SetPopupParent(nullptr);
    tool.SetPopupMode(pmNone);
    EXPECT_EQ(GetWindow(tool.Handle(), GW_OWNER), Application->Handle());
    EXPECT_EQ(tool.windowHandle()->transientParent(), nullptr);
    tool.Hide();
    tool.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tool.windowHandle(), kWaitMs));
    EXPECT_NE(TransientFor(tool), xcb_window_t(owner.winId()));
}

// Last: the X server's focus moved by hand leaves the program without an active window.
TEST_F(XvfbTest, LosingTheFocusDeactivatesTheApplicationAndCancelsTheCapture) {
    TActivationLog log;
    Application->OnDeactivate = TNotifyEvent(&log, &TActivationLog::Deactivated);
    TForm form(nullptr);
    log.Watch(form, "form");
    auto* pad = new TRecordingControl(&form);
    pad->SetParent(&form);
    pad->SetBounds(10, 10, 80, 60);
    form.Show();
    ASSERT_TRUE(WaitActive(form));
    SetCapture(pad->Handle());
    ASSERT_EQ(GetCapture(), pad->Handle());

    FocusNowhere();
    ASSERT_TRUE(QTest::qWaitFor([] { return !Application->Active(); }, kWaitMs));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(pad->Got(WM_CANCELMODE));
    EXPECT_TRUE(pad->Got(WM_CAPTURECHANGED));
    EXPECT_FALSE(form.Active());
    EXPECT_EQ(GetActiveWindow(), nullptr);
    // The active form stays the one the program will come back to.
    EXPECT_EQ(Screen->ActiveForm(), &form);
    EXPECT_EQ(log.events, (std::vector<std::string>{"form activate", "form deactivate",
                                                    "Application deactivate"}));
}

}  // namespace
