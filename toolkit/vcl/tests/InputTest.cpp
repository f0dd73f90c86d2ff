/*
 * Sends synthetic Qt input events to a small control tree and checks the Windows-style messages
 * and handler calls that come out. Fixture builds a form holding a windowed panel and a windowless
 * label, and the spies among them write to one shared log before handing each message on. Most
 * tests compare the whole log or a list of handler calls, so a missing, extra or reordered entry
 * fails them. The mouse capture, message filters and exception handler are not part of Fixture, so
 * a test that leaves one set has to undo it before it ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Dispatcher.h"
#include "vcltest/WidgetTest.h"

namespace {

using InputTest = vcltest::WidgetTest;

// One logged message. The defaulted comparison covers all four fields, so an expected entry has to
// match the receiver's name and both parameters as well as the message number.
struct Seen {
    std::string who;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Seen. It ends with std::dec because the stream is the caller's and would
// otherwise go on printing in hex.
void PrintTo(const Seen& seen, std::ostream* out) {
    *out << seen.who << " 0x" << std::hex << seen.message << " w=0x" << seen.wParam << " l=0x"
         << seen.lParam << std::dec;
}

// Relies on the numeric order of the Windows constants: the first range takes in the button and
// double-click messages, the second the key and character ones. WM_CAPTURECHANGED lies above the
// mouse range and needs its own test.
bool IsInput(UINT message) {
    return (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) ||
           (message >= WM_KEYDOWN && message <= WM_SYSCHAR) || message == WM_CAPTURECHANGED;
}

// Records every input message that reaches its window procedure.
template <class Base>
class TSpy : public Base {
public:
    TSpy(TComponent* owner, std::vector<Seen>& log, const char* name) : Base(owner), m_log(log) {
        this->SetName(name);
    }
    // Logs before calling the base, so the entry is there even if a handler throws, and messages
    // that the base sends in turn are logged after the one that caused them.
    void WndProc(TMessage& message) override {
        if (IsInput(message.Msg))
            m_log.push_back(
                {this->Name().toStdString(), message.Msg, message.WParam, message.LParam});
        Base::WndProc(message);
    }

private:
    std::vector<Seen>& m_log;
};

// A spying form with two switches, both off by default, that tests turn on to change how keys are
// routed.
class TForm : public TSpy<TWinControl> {
public:
    using TSpy::TSpy;
    bool keyPreview = false;
    bool PreviewsKeys() const override { return keyPreview; }
    // Answers CM_DIALOGKEY for Enter, as a form with a default button does.
    bool takesEnter = false;

    void WndProc(TMessage& message) override {
        // Result 1 tells the sender that the key was taken. The early return keeps the message
        // from the base class, and any other dialog key still goes there.
        if (message.Msg == CM_DIALOGKEY && takesEnter && message.WParam == VK_RETURN) {
            message.Result = 1;
            return;
        }
        TSpy::WndProc(message);
    }

protected:
    // The form is made without a parent, so it has to allow itself to be shown on its own.
    bool ShowsWithoutParent() const override { return true; }
};

// The member order matters: log comes before form so that it is destroyed after it, since the form
// and its children hold references to it. The panel and label are made with the form as owner, and
// Fixture does not delete them itself.
struct Fixture {
    std::vector<Seen> log;
    TForm form{nullptr, log, "form"};
    TSpy<TWinControl>* panel = new TSpy<TWinControl>(&form, log, "panel");
    TSpy<TGraphicControl>* label = new TSpy<TGraphicControl>(&form, log, "label");

    // The panel fills the right half, x from 100 to 199. The label covers x 10 to 59 and y 10 to
    // 29. A point such as (70, 50) therefore hits the bare form, while (15, 12) hits the label at
    // its own (5, 2).
    Fixture() {
        form.SetBounds(0, 0, 200, 100);
        panel->SetBounds(100, 0, 100, 100);
        panel->SetParent(&form);
        label->SetBounds(10, 10, 50, 20);
        label->SetParent(&form);
        form.Show();
    }
};

// The position is relative to the widget. As in Qt, buttons is the state after the event: a press
// includes its own button and a release leaves it out. sendEvent delivers at once, so the log can
// be read as soon as this returns.
void Mouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

// The text is what a character message is made from, so callers pass what the keyboard would
// produce, such as "A" for Shift+A. Releases leave it empty.
void Key(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
         const QString& text = {}) {
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
}

TEST_F(InputTest, MouseButtonsArriveWithWindowsPacking) {
    Fixture f;
    // The changed button picks the message, while the held buttons and modifiers make up wParam:
    // left with Shift gives WM_LBUTTONDOWN with MK_LBUTTON | MK_SHIFT. The point is packed into
    // lParam.
    Mouse(&f.form, QEvent::MouseButtonPress, {70, 50}, Qt::LeftButton, Qt::LeftButton,
          Qt::ShiftModifier);
    Mouse(&f.form, QEvent::MouseMove, {71, 52}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    Mouse(&f.form, QEvent::MouseButtonRelease, {72, 53}, Qt::LeftButton, Qt::NoButton);
    // The middle button is held as well, which shows that wParam lists the buttons that are down
    // and not just the one that changed.
    Mouse(&f.form, QEvent::MouseButtonPress, {3, 4}, Qt::RightButton,
          Qt::RightButton | Qt::MiddleButton);
    Mouse(&f.form, QEvent::MouseButtonDblClick, {3, 4}, Qt::MiddleButton, Qt::MiddleButton);
    const std::vector<Seen> expected = {
        {"form", WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(70, 50)},
        {"form", WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, MAKELPARAM(71, 52)},
        {"form", WM_LBUTTONUP, 0, MAKELPARAM(72, 53)},
        {"form", WM_CAPTURECHANGED, 0, 0},  // the press captured the mouse, the release ends it
        {"form", WM_RBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, MAKELPARAM(3, 4)},
        {"form", WM_MBUTTONDBLCLK, MK_MBUTTON, MAKELPARAM(3, 4)},
    };
    EXPECT_EQ(f.log, expected);
}

// The events are sent to the form's widget because the label has no window of its own. The form
// has to find the label under the point and shift the coordinates by the label's origin at (10,
// 10).
TEST_F(InputTest, AWindowlessChildGetsTheMouseInItsOwnCoordinatesAndKeepsTheCapture) {
    Fixture f;
    std::vector<std::string> events;
    struct TTarget {
        std::vector<std::string>& events;
        void Click(TObject*) { events.push_back("click"); }
        void Up(TObject*, TMouseButton, TShiftState, int x, int y) {
            events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
        }
    } target{events};
    f.label->OnClick = TNotifyEvent(&target, &TTarget::Click);
    f.label->OnMouseUp = TMouseEvent(&target, &TTarget::Up);

    // (15, 12) less the label's origin (10, 10) gives the (5, 2) expected below.
    Mouse(&f.form, QEvent::MouseButtonPress, {15, 12}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(GetCaptureControl(), f.label);
    // Dragged off the label: it still gets the mouse (negative coordinates) and no click.
    Mouse(&f.form, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::LeftButton);
    // The release at (5, 5) becomes (-5, -5) for the label. That is outside its bounds, so
    // OnMouseUp runs without a click, and the capture ends after the button message.
    Mouse(&f.form, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    // Pressed and released on it: a click, before OnMouseUp.
    Mouse(&f.form, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    Mouse(&f.form, QEvent::MouseButtonRelease, {21, 21}, Qt::LeftButton, Qt::NoButton);
    // A disabled windowless child lets the parent have the mouse.
    f.label->SetEnabled(false);
    // The same point as the press before, but now it arrives unshifted as (20, 20), because the
    // form itself receives it.
    Mouse(&f.form, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);

    const std::vector<Seen> expected = {
        {"label", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2)},
        {"label", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, -5)},
        {"label", WM_LBUTTONUP, 0, MAKELPARAM(-5, -5)},
        {"label", WM_CAPTURECHANGED, 0, 0},
        {"label", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)},
        {"label", WM_LBUTTONUP, 0, MAKELPARAM(11, 11)},
        {"label", WM_CAPTURECHANGED, 0, 0},
        {"form", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20)},
    };
    EXPECT_EQ(f.log, expected);
    EXPECT_EQ(events, (std::vector<std::string>{"up -5,-5", "click", "up 11,11"}));
    // The last press had no release, so the capture is dropped by hand to keep it from reaching
    // into the next test.
    SetCaptureControl(nullptr);
}

TEST_F(InputTest, KeysArriveAsKeyDownCharAndKeyUpWithTheirKeyData) {
    Fixture f;
    Key(f.panel, QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    Key(f.panel, QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier);
    // With Alt held, the key turns into the WM_SYS pair. The key message carries the virtual key
    // 'F', while the character message carries the 'f' from the text.
    Key(f.panel, QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, "f");
    // The keypad modifier is what turns the 5 into VK_NUMPAD0 + 5. The character is still a plain
    // '5'.
    Key(f.panel, QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5");
    // Delete comes with the text 0x7F, yet no WM_CHAR may follow its WM_KEYDOWN.
    Key(f.panel, QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    // The low part of the key data is the repeat count, 1 here. A release also has the bits for
    // "was down before" and "is going up" set.
    const LPARAM up = 1 | KF_REPEAT_BIT | KF_UP_BIT;
    const std::vector<Seen> expected = {
        {"panel", WM_KEYDOWN, 'A', 1},
        {"panel", WM_CHAR, 'A', 1},
        {"panel", WM_KEYUP, 'A', up},
        {"panel", WM_SYSKEYDOWN, 'F', 1 | KF_ALTDOWN_BIT},
        {"panel", WM_SYSCHAR, 'f', 1 | KF_ALTDOWN_BIT},
        {"panel", WM_KEYDOWN, VK_NUMPAD0 + 5, 1},
        {"panel", WM_CHAR, '5', 1},
        {"panel", WM_KEYDOWN, VK_DELETE, 1},
    };
    EXPECT_EQ(f.log, expected);
}

TEST_F(InputTest, KeyPreviewLetsTheFormSeeAndStopKeysFirst) {
    Fixture f;
    std::vector<std::string> events;
    struct THandlers {
        std::vector<std::string>& events;
        bool zero = false;
        // The key is passed by reference, so setting it to zero here is seen by the code that
        // called the handler.
        void FormKey(TObject*, WORD& key, TShiftState shift) {
            events.push_back("form " + std::to_string(key) + (shift & ssCtrl ? " ctrl" : ""));
            if (zero) key = 0;
        }
        void PanelKey(TObject*, WORD& key, TShiftState) {
            events.push_back("panel " + std::to_string(key));
        }
        void PanelPress(TObject*, char16_t& key) {
            events.push_back("press " + std::to_string(int(key)));
        }
    } handlers{events};
    f.form.OnKeyDown = TKeyEvent(&handlers, &THandlers::FormKey);
    f.panel->OnKeyDown = TKeyEvent(&handlers, &THandlers::PanelKey);
    f.panel->OnKeyPress = TKeyPressEvent(&handlers, &THandlers::PanelPress);

    // Ctrl+B produces the control character 2, so OnKeyPress reports 2 while OnKeyDown reports the
    // virtual key 66.
    Key(f.panel, QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QString(QChar(2)));
    f.form.keyPreview = true;
    Key(f.panel, QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QString(QChar(2)));
    handlers.zero = true;
    // Zeroing the key in OnKeyDown stops OnKeyDown below, not the character (as on Windows).
    Key(f.panel, QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    // The first press, without preview, gives "panel 66" and "press 2". With preview on, "form 66
    // ctrl" comes before the same two. With the key zeroed, "panel 66" is missing but "press 98"
    // still arrives.
    EXPECT_EQ(events, (std::vector<std::string>{"panel 66", "press 2", "form 66 ctrl", "panel 66",
                                                "press 2", "form 66", "press 98"}));
}

TEST_F(InputTest, DialogKeysGoToTheFormUnlessTheControlWantsThem) {
    Fixture f;
    f.form.takesEnter = true;
    Key(f.panel, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    // The form answers Enter only, so Escape is offered to it without being taken and then goes on
    // to the panel as an ordinary key.
    Key(f.panel, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    const std::vector<Seen> expected = {
        // Enter taken by the form as a dialog key: no WM_KEYDOWN, no WM_CHAR.
        {"panel", WM_KEYDOWN, VK_ESCAPE, 1},
        {"panel", WM_CHAR, 27, 1},
    };
    EXPECT_EQ(f.log, expected);
}

TEST_F(InputTest, UnhandledWheelTurnsGoToTheParent) {
    Fixture f;
    std::vector<std::string> events;
    struct THandlers {
        std::vector<std::string>& events;
        // Setting handled marks the turn as used. The panel has no wheel handler, which is why the
        // turn travels up to this one.
        void FormWheel(TObject*, TShiftState shift, int delta, QPoint, bool& handled) {
            events.push_back("form " + std::to_string(delta) + (shift & ssShift ? " shift" : ""));
            handled = true;
        }
    } handlers{events};
    f.form.OnMouseWheel = TMouseWheelEvent(&handlers, &THandlers::FormWheel);
    // An angle delta of -120 is one wheel step towards the user. The event is sent to the panel,
    // not to the form that ends up handling it.
    QWheelEvent wheel(QPointF(5, 5), f.panel->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.panel, &wheel);
    // One entry from the panel, which is offered the turn first, and one from the form. The size
    // is asserted because the lines below index the log.
    ASSERT_EQ(f.log.size(), 2u);
    EXPECT_EQ(f.log[0].message, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(f.log[0].wParam), -120);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(f.log[0].wParam), int(MK_SHIFT));
    // Unlike the button messages, the wheel message carries screen coordinates in lParam, so the
    // expected point is mapped from the panel first.
    const QPoint screen = f.panel->mapToGlobal(QPoint(5, 5));
    EXPECT_EQ(f.log[0].lParam, MAKELPARAM(screen.x(), screen.y()));
    EXPECT_EQ(f.log[1].who, "form");
    EXPECT_EQ(events, std::vector<std::string>{"form -120 shift"});
}

TEST_F(InputTest, TheFilterSeesInputFirstAndMayStopIt) {
    Fixture f;
    int owner = 0;
    std::vector<UINT> filtered;
    // The filter captures locals by reference, so it has to be removed before this test returns.
    // The address of owner is the key for doing that, and its value plays no part.
    InstallMessageFilter(&owner, [&](TMsg& message, bool& handled) {
        filtered.push_back(message.message);
        EXPECT_EQ(message.hwnd, f.form.Handle());
        handled = message.message == WM_LBUTTONDOWN;
    });
    Mouse(&f.form, QEvent::MouseButtonPress, {70, 50}, Qt::LeftButton, Qt::LeftButton);
    Mouse(&f.form, QEvent::MouseButtonRelease, {70, 50}, Qt::LeftButton, Qt::NoButton);
    RemoveMessageFilter(&owner);
    EXPECT_EQ(filtered, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // There is no WM_CAPTURECHANGED here, unlike in the button test: the stopped press never
    // reached the form, so it took no capture for the release to end.
    EXPECT_EQ(f.log, (std::vector<Seen>{{"form", WM_LBUTTONUP, 0, MAKELPARAM(70, 50)}}));
}

TEST_F(InputTest, ExceptionsFromInputHandlersGoToTheApplicationHandler) {
    Fixture f;
    struct TThrower {
        void Down(TObject*, TMouseButton, TShiftState, int, int) {
            throw EInvalidOperation("from OnMouseDown");
        }
    } thrower;
    f.form.OnMouseDown = TMouseEvent(&thrower, &TThrower::Down);
    QString caught;
    SetApplicationExceptionHandler(
        [&caught](TObject*, std::exception_ptr error) { caught = ExceptionMessage(error); });
    // The exception has to be caught on the way out of the handler. If it came through sendEvent,
    // the test would end here instead of reaching the checks.
    Mouse(&f.form, QEvent::MouseButtonPress, {70, 50}, Qt::LeftButton, Qt::LeftButton);
    // The installed handler refers to the local string caught, so it is taken off before that
    // string goes away.
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(caught, "from OnMouseDown");
    // The press was not followed by a release, so any capture it left is cleared here.
    SetCaptureControl(nullptr);
}

TEST_F(InputTest, AHiddenReceiverCanHoldTheCaptureAndHearsWhenItLosesIt) {
    Fixture f;
    struct TReceiver {
        std::vector<Seen> seen;
        void WndProc(TMessage& message) {
            seen.push_back({"hidden", message.Msg, message.WParam, message.LParam});
        }
    } receiver;
    // The handle belongs to a bare window procedure with no control behind it, so it has no client
    // area to give coordinates in.
    const HWND hidden = AllocateHWnd(TWndMethod(&receiver, &TReceiver::WndProc));
    EXPECT_EQ(SetCapture(hidden), nullptr);
    EXPECT_EQ(GetCapture(), hidden);
    // The point lies over the label, but the holder of the capture gets the move instead, in
    // screen coordinates. No press was sent, so the left button state read next can only come from
    // this event's held buttons.
    Mouse(&f.form, QEvent::MouseMove, {15, 15}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(GetKeyState(VK_LBUTTON) < 0, true);
    EXPECT_EQ(GetKeyState(VK_RBUTTON), 0);
    const QPoint screen = f.form.mapToGlobal(QPoint(15, 15));
    const HWND form = f.form.Handle();
    // SetCapture returns the holder it replaces. The old holder hears WM_CAPTURECHANGED with the
    // new holder's handle number in lParam, and ReleaseCapture then gives the form one with 0.
    EXPECT_EQ(SetCapture(form), hidden);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    const std::vector<Seen> hiddenExpected = {
        {"hidden", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(screen.x(), screen.y())},
        {"hidden", WM_CAPTURECHANGED, 0, LPARAM(HandleNumber(form))},
    };
    EXPECT_EQ(receiver.seen, hiddenExpected);
    // The only entry is the loss of the capture, which shows that neither the form nor the label
    // saw the move.
    EXPECT_EQ(f.log, (std::vector<Seen>{{"form", WM_CAPTURECHANGED, 0, 0}}));
    DeallocateHWnd(hidden);
}

TEST_F(InputTest, FocusArrivesAsSetFocusAndKillFocus) {
    Fixture f;
    auto* other = new TWinControl(&f.form);
    other->SetBounds(0, 50, 50, 50);
    other->SetParent(&f.form);
    std::vector<std::string> events;
    struct THandlers {
        std::vector<std::string>& events;
        void Enter(TObject*) { events.push_back("enter"); }
        void Exit(TObject*) { events.push_back("exit"); }
    } handlers{events};
    f.panel->OnEnter = TNotifyEvent(&handlers, &THandlers::Enter);
    f.panel->OnExit = TNotifyEvent(&handlers, &THandlers::Exit);
    // A widget gets keyboard focus only in an active window, so the form is activated and its
    // events are processed before the focus is moved.
    f.form.activateWindow();
    QApplication::processEvents();
    f.panel->SetFocus();
    QApplication::processEvents();
    EXPECT_TRUE(f.panel->Focused());
    EXPECT_EQ(FindFocusedControl(), f.panel);
    EXPECT_EQ(GetFocus(), f.panel->Handle());
    // Returns the window that had the focus before, which is the panel. Moving on to the other
    // control is what causes the "exit".
    EXPECT_EQ(SetFocus(other->Handle()), f.panel->Handle());
    QApplication::processEvents();
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "exit"}));
    // A hidden control cannot take the focus, and asking it to has to throw rather than do
    // nothing.
    other->SetVisible(false);
    EXPECT_THROW(other->SetFocus(), EInvalidOperation);
}

TEST_F(InputTest, MouseEnterAndLeaveFollowWindowlessChildrenAsTheyComeAndGo) {
    Fixture f;
    std::vector<std::string> events;
    struct THandlers {
        std::vector<std::string>& events;
        // The sender's name goes into the event, so a call made for the wrong control would show
        // up as a wrong entry.
        void Enter(TObject* sender) {
            events.push_back("enter " + static_cast<TControl*>(sender)->Name().toStdString());
        }
        void Leave(TObject* sender) {
            events.push_back("leave " + static_cast<TControl*>(sender)->Name().toStdString());
        }
    } handlers{events};
    f.label->OnMouseEnter = TNotifyEvent(&handlers, &THandlers::Enter);
    f.label->OnMouseLeave = TNotifyEvent(&handlers, &THandlers::Leave);
    Mouse(&f.form, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton);
    Mouse(&f.form, QEvent::MouseMove, {15, 15}, Qt::NoButton, Qt::NoButton);
    // Moving from (15, 15) to (16, 15) stays on the label, so no second "enter" may come. The
    // leave comes with the jump to x = 80, past the label's right edge at 60.
    Mouse(&f.form, QEvent::MouseMove, {16, 15}, Qt::NoButton, Qt::NoButton);
    Mouse(&f.form, QEvent::MouseMove, {80, 15}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(events, (std::vector<std::string>{"enter label", "leave label"}));

    // A child taken off its parent under the mouse (a board laying its cells out again) is no
    // longer under it: it hears the mouse leave, and put back it hears it come again.
    events.clear();
    Mouse(&f.form, QEvent::MouseMove, {15, 15}, Qt::NoButton, Qt::NoButton);
    f.label->SetParent(nullptr);
    f.label->SetParent(&f.form);
    Mouse(&f.form, QEvent::MouseMove, {16, 15}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(events, (std::vector<std::string>{"enter label", "leave label", "enter label"}));
    // Freed under the mouse, it hears nothing more.
    events.clear();
    // From here f.label dangles. The form still has to cope with the next move, since a leave sent
    // to the old control would run on freed memory.
    delete f.label;
    Mouse(&f.form, QEvent::MouseMove, {80, 15}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(events.empty());
}

}  // namespace
