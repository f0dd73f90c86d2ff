/*
 * Drives the application-wide objects (Application, Screen, Mouse) the way a running program
 * would: it posts and sends messages, simulates mouse and keyboard input, runs the loop, and
 * compares what was recorded or shown with what is expected. Handlers are small structs bound by
 * address that append to a list of events, so the order of the entries is tested as well as their
 * content. Settings on the global objects last from one row of a test to the next. A handler left
 * on Application would outlive the local struct behind it, so the tests that set one detach it
 * before they return.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "vcl/CaptureLoss.h"
#include "vcl/Dispatcher.h"

namespace {

using ApplicationTest = vcltest::AppTest;

// A bare window for the tests: answering true to ShowsWithoutParent lets a TWinControl without a
// parent be shown as a top-level window, with none of the behaviour a TForm adds.
class TTopLevel : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    bool ShowsWithoutParent() const override { return true; }
};

TEST_F(ApplicationTest, OnIdleRunsBeforeTheLoopWaitsAndAgainWhileNotDone) {
    struct THandlers {
        int calls = 0;
        // Calls 1 and 2 answer "not done", which makes the loop ask again; call 3 answers "done".
        // One run of the loop therefore has to bring the count to 3.
        void Idle(TObject*, bool& done) { done = ++calls >= 3; }
    } handlers;
    Application->OnIdle = TIdleEvent(&handlers, &THandlers::Idle);
    Application->ProcessMessages();  // handles what is queued: no idle work
    EXPECT_EQ(handlers.calls, 0);
    // One wait: the loop is woken again while OnIdle says it is not done.
    EXPECT_TRUE(RunUntil([&] { return handlers.calls >= 3; }));
    // Detached here because the handlers struct ends with this function, while Application lives
    // until the fixture is destroyed.
    Application->OnIdle = nullptr;
}

TEST_F(ApplicationTest, OnMessageSeesPostsAndInputBeforeDispatch) {
    std::vector<std::string> events;
    struct THandlers {
        std::vector<std::string>& events;
        void Message(TMsg& message, bool& handled) {
            // Other messages may pass through the loop too, so the filter records just the three
            // the expected list is about.
            if (message.message == WM_USER || message.message == WM_USER + 1 ||
                message.message == WM_LBUTTONDOWN) {
                events.push_back("filter " + std::to_string(message.message));
                // Marking WM_USER + 1 as handled keeps it from the window: the list has a "filter"
                // entry for it and no "window" entry.
                handled = message.message == WM_USER + 1;
            }
        }
        void Proc(TMessage& message) { events.push_back("window " + std::to_string(message.Msg)); }
        void Down(TObject*, TMouseButton, TShiftState, int, int) { events.push_back("down"); }
    } handlers{events};
    Application->SetOnMessage(TApplicationMessageEvent(&handlers, &THandlers::Message));
    const HWND window = AllocateHWnd(TWndMethod(&handlers, &THandlers::Proc));
    PostMessage(window, WM_USER, 0, 0);
    PostMessage(window, WM_USER + 1, 0, 0);
    // Posted messages wait in the queue until here. Handling them before the form exists keeps
    // their entries ahead of those for the mouse.
    Application->ProcessMessages();
    TTopLevel form(nullptr);
    form.SetBounds(0, 0, 100, 100);
    form.OnMouseDown = TMouseEvent(&handlers, &THandlers::Down);
    form.Show();
    // The press is handled inside this call, with no ProcessMessages needed. The filter hears it
    // first and leaves it unhandled, so OnMouseDown follows; the release adds nothing to the list.
    QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(5, 5));
    DeallocateHWnd(window);
    const std::string user = std::to_string(WM_USER);
    EXPECT_EQ(events,
              (std::vector<std::string>{"filter " + user, "window " + user,
                                        "filter " + std::to_string(WM_USER + 1),
                                        "filter " + std::to_string(WM_LBUTTONDOWN), "down"}));
    Application->SetOnMessage(nullptr);
}

TEST_F(ApplicationTest, HooksSeeTheApplicationWindowsMessagesLastHookedFirst) {
    struct THook {
        // Both hooks write to one shared list, which is what makes the order between them visible.
        std::vector<std::string>& events;
        std::string name;
        // The hook's answer: true ends the message there, and hooks added earlier do not see it.
        bool takes = false;
        bool Hook(TMessage& message) {
            events.push_back(name + " " + std::to_string(message.Msg));
            return takes;
        }
    };
    std::vector<std::string> events;
    THook first{events, "first"};
    THook second{events, "second", true};
    Application->HookMainWindow(TWindowHook(&first, &THook::Hook));
    Application->HookMainWindow(TWindowHook(&second, &THook::Hook));
    // The second hook takes WM_USER, so the first one hears nothing. After takes is cleared,
    // WM_USER + 1 reaches second and then first; once second is unhooked, WM_USER + 2 reaches
    // first alone.
    SendMessage(Application->Handle(), WM_USER, 0, 0);
    second.takes = false;
    SendMessage(Application->Handle(), WM_USER + 1, 0, 0);
    // A newly built TWindowHook removes the earlier one, so hooks are matched by object and
    // method, not by the instance that was passed in.
    Application->UnhookMainWindow(TWindowHook(&second, &THook::Hook));
    SendMessage(Application->Handle(), WM_USER + 2, 0, 0);
    Application->UnhookMainWindow(TWindowHook(&first, &THook::Hook));
    const auto n = [](UINT m) { return std::to_string(m); };
    EXPECT_EQ(events,
              (std::vector<std::string>{"second " + n(WM_USER), "second " + n(WM_USER + 1),
                                        "first " + n(WM_USER + 1), "first " + n(WM_USER + 2)}));
}

TEST_F(ApplicationTest, AnExceptionWithoutOnExceptionShowsItsMessage) {
    Application->SetTitle("Quellary");
    try {
        throw EInvalidOperation("Something went wrong");
    } catch (...) {
        // The call gets a null sender and no exception object, so it has to be made while the
        // exception is still being handled.
        Application->HandleException(nullptr);
    }
    // HandleException has already returned while its box is still open, so the box is looked for
    // among the top-level widgets.
    QMessageBox* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget)) shown = box;
    }
    ASSERT_NE(shown, nullptr);
    // The message was thrown without a full stop; the box adds one.
    EXPECT_EQ(shown->text(), "Something went wrong.");
    EXPECT_EQ(shown->windowTitle(), "Quellary");
    // The box outlives the call that showed it, so the test frees it rather than leave a top-level
    // window behind.
    delete shown;
}

// Each box is answered from inside its own modal loop: by a button, or by Escape (NoButton).
TEST_F(ApplicationTest, MessageBoxShowsTheFlagsAndAnswersTheButtonThatClosedIt) {
    struct Case {
        UINT flags;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;
        int answer;
    };
    // The rows with NoButton close the box by Escape, and the answer depends on the buttons: IDOK
    // when OK is the only one, IDCANCEL when there is a Cancel, IDNO for Yes and No.
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok,
         IDOK},
        {MB_OK, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::NoButton, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Cancel, IDCANCEL},
        {MB_OKCANCEL, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::NoButton, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes, IDYES},
        {MB_YESNO | MB_ICONERROR, QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::NoButton, IDNO},
    };
    for (const Case& c : cases) {
        bool shown = false;
        // Queued before the box opens because MessageBox blocks until it is closed; the timer then
        // fires inside the box's own loop. The captured locals stay valid, as the call below does
        // not return before the box is answered.
        Later([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = true;
            EXPECT_EQ(box->text(), "Line one\r\nLine two");
            EXPECT_EQ(box->windowTitle(), "Caption");
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            if (c.press == QMessageBox::NoButton) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->button(c.press)->click();
            }
        });
        EXPECT_EQ(Application->MessageBox("Line one\r\nLine two", "Caption", c.flags), c.answer)
            << c.flags;
        // Proves that the checks inside the timer ran, which the answer alone would not show.
        EXPECT_TRUE(shown) << c.flags;
    }
}

TEST_F(ApplicationTest, HintPartsAndDefaults) {
    EXPECT_EQ(GetShortHint("Save|Saves the project"), "Save");
    EXPECT_EQ(GetLongHint("Save|Saves the project"), "Saves the project");
    EXPECT_EQ(GetShortHint("Open"), "Open");
    EXPECT_EQ(GetLongHint("Open"), "Open");
    // An empty short part is a real result, not a fallback to the long one; a later test relies on
    // it to keep the hint window away.
    EXPECT_EQ(GetShortHint("|only long"), "");
    EXPECT_EQ(Application->HintPause(), 500);
    EXPECT_TRUE(Application->ShowHint());
    EXPECT_EQ(Mouse->DragThreshold(), 5);
    EXPECT_EQ(Screen->PixelsPerInch(), 96);
}

// A form with a windowless child whose hint shows after the pause.
struct THintFixture {
    // Declared first because the label is made with the form's address.
    TTopLevel form{nullptr};
    TGraphicControl* label = new TGraphicControl(&form);
    std::vector<std::string> events;
    bool refuse = false;

    THintFixture() {
        form.SetBounds(0, 0, 200, 100);
        label->SetBounds(10, 10, 50, 20);
        label->SetParent(&form);
        label->SetHint("Save|Saves the project");
        label->SetShowHint(true);
        form.Show();
    }
    // Takes the form's client coordinates. The label covers 10 to 59 across and 10 to 29 down, so
    // (20, 15) is over it.
    void MoveTo(QPoint point) { QTest::mouseMove(&form, point); }
};

TEST_F(ApplicationTest, AHintShowsItsShortPartAfterThePause) {
    THintFixture f;
    Application->SetHintPause(30);
    f.MoveTo({20, 15});
    // The long part is set by the move itself, without running the loop; the window with the short
    // part has to wait for the pause.
    EXPECT_EQ(Application->Hint(), "Saves the project");
    EXPECT_EQ(Application->HintWindow(), nullptr);  // not before the pause
    ASSERT_TRUE(RunUntil([] { return Application->HintWindow() != nullptr; }));
    EXPECT_EQ(Application->HintWindow()->Caption(), "Save");
    EXPECT_TRUE(Application->HintWindow()->isVisible());
    const QPoint below = f.form.ClientToScreen(QPoint(20, 15));
    // The hint opens 16 below the pointer in screen coordinates: with the form's client area
    // starting at y = 100, the pointer is at 115 and the hint's top at 131.
    EXPECT_EQ(Application->HintWindow()->Top(), below.y() + 16);
    // A press ends it.
    QTest::mousePress(&f.form, Qt::LeftButton, {}, QPoint(20, 15));
    // Checked before the release, so the press alone must have removed the window.
    EXPECT_EQ(Application->HintWindow(), nullptr);
    QTest::mouseRelease(&f.form, Qt::LeftButton, {}, QPoint(20, 15));
}

TEST_F(ApplicationTest, NoHintForAnEmptyTextARefusalOrWithoutShowHint) {
    struct Case {
        std::string name;
        std::function<void(THintFixture&)> prepare;
    };
    const std::vector<Case> cases = {
        {"empty short part", [](THintFixture& f) { f.label->SetHint("|long only"); }},
        {"no ShowHint", [](THintFixture& f) { f.label->SetShowHint(false); }},
        {"application ShowHint off", [](THintFixture&) { Application->SetShowHint(false); }},
    };
    for (const Case& c : cases) {
        THintFixture f;
        // Set for each row because Application outlives the fixture, and a row may have changed
        // ShowHint.
        Application->SetHintPause(1);
        Application->SetShowHint(true);
        // Runs after the fixture gave the label its usual hint and before the mouse moves, since
        // the move is what starts the pause.
        c.prepare(f);
        f.MoveTo({20, 15});
        // The condition is never met, so this runs for the default limit of two seconds, against a
        // pause of 1 ms.
        RunUntil([] { return false; });  // well past the pause
        EXPECT_EQ(Application->HintWindow(), nullptr) << c.name;
        Application->CancelHint();
    }
}

// A control may change or refuse its hint through CM_HINTSHOW.
class THintedControl : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    bool refuse = false;
    void Dispatch(TMessage& message) override {
        if (message.Msg == CM_HINTSHOW) {
            // LParam carries the address of the hint's description, so the text is changed in
            // place and the sender reads it back afterwards.
            auto* info = reinterpret_cast<THintInfo*>(message.LParam);
            info->HintStr = "changed " + info->HintStr;
            // A result other than 0 refuses the hint, even though its text was changed.
            message.Result = refuse ? 1 : 0;
            return;
        }
        TGraphicControl::Dispatch(message);
    }
};

TEST_F(ApplicationTest, CmHintShowMayChangeOrRefuseTheHint) {
    for (bool refuse : {false, true}) {
        TTopLevel form(nullptr);
        form.SetBounds(0, 0, 200, 100);
        auto* control = new THintedControl(&form);
        control->SetBounds(10, 10, 50, 20);
        control->SetParent(&form);
        control->SetHint("text");
        control->SetShowHint(true);
        control->refuse = refuse;
        form.Show();
        // Asks for the hint directly at a screen position, so there is no pause to wait for and no
        // loop to run.
        Application->ActivateHint(form.ClientToScreen(QPoint(20, 15)));
        if (refuse) {
            EXPECT_EQ(Application->HintWindow(), nullptr);
        } else {
            // Has to stop the test on failure, since the next line uses the window.
            ASSERT_NE(Application->HintWindow(), nullptr);
            EXPECT_EQ(Application->HintWindow()->Caption(), "changed text");
        }
        Application->CancelHint();
    }
}

// Moving from a showing hint to another control takes the short pause unless the control asks
// for another one through CM_HINTSHOWPAUSE.
class TPausingControl : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    int askedPause = -1;  // -1: keeps the pause it is offered
    std::vector<WPARAM> showing;
    void Dispatch(TMessage& message) override {
        if (message.Msg == CM_HINTSHOWPAUSE) {
            // Keeps WParam, which tells whether a hint was already showing when the pause was
            // asked for.
            showing.push_back(message.WParam);
            // LParam points to the pause in milliseconds; writing to it replaces the pause, and
            // leaving it alone accepts the one offered.
            if (askedPause >= 0) *reinterpret_cast<int*>(message.LParam) = askedPause;
            return;
        }
        TGraphicControl::Dispatch(message);
    }
};

TEST_F(ApplicationTest, CmHintShowPauseMayLengthenTheShortPause) {
    // With -1 the short pause of 1 ms stands and "next" appears. With 60000 the pause is far
    // longer than the two seconds RunUntil waits, so it must not appear.
    for (int asked : {-1, 60000}) {
        THintFixture f;
        Application->SetHintPause(1);
        Application->SetHintShortPause(1);
        auto* next = new TPausingControl(&f.form);
        next->SetBounds(100, 10, 50, 20);
        next->SetParent(&f.form);
        next->SetHint("next");
        next->SetShowHint(true);
        next->askedPause = asked;
        f.MoveTo({20, 15});
        // The first hint must really be on screen before the mouse moves on; otherwise the second
        // control would not be asked with WParam 1.
        ASSERT_TRUE(RunUntil([] { return Application->HintWindow() != nullptr; }));
        f.MoveTo({110, 15});
        // The question is put during the move itself, exactly once, before the loop runs again.
        ASSERT_EQ(next->showing, std::vector<WPARAM>{1}) << asked;
        const bool shown = RunUntil([] {
            // The caption is compared because a window may still be there from the first hint,
            // which says "Save".
            return Application->HintWindow() && Application->HintWindow()->Caption() == "next";
        });
        EXPECT_EQ(shown, asked < 0) << asked;
        Application->CancelHint();
    }
}

TEST_F(ApplicationTest, StockCursorsAndTheScreenCursor) {
    const std::vector<std::pair<TCursor, Qt::CursorShape>> stock = {
        {crDefault, Qt::ArrowCursor},
        {crArrow, Qt::ArrowCursor},
        {crIBeam, Qt::IBeamCursor},
        {crHourGlass, Qt::WaitCursor},
        {crNoDrop, Qt::ForbiddenCursor},
        {crDrag, Qt::DragMoveCursor},
        {crHandPoint, Qt::PointingHandCursor},
        {crSizeAll, Qt::SizeAllCursor},
    };
    for (const auto& [number, shape] : stock) {
        const auto cursor = QtCursor(Screen->Cursors(number));
        ASSERT_TRUE(cursor) << number;
        EXPECT_EQ(cursor->shape(), shape) << number;
    }
    // Pins the numbers themselves, which the table above would not notice changing because it goes
    // through the names.
    EXPECT_EQ(crHourGlass, -11);
    EXPECT_EQ(crArrow, -2);
    // An unknown number gives the default cursor; a number the program adds gives its handle.
    EXPECT_EQ(Screen->Cursors(5), Screen->Cursors(crDefault));
    // Number 5 is not a stock cursor, so it gives the default one until a handle is stored under
    // it.
    Screen->SetCursors(5, Screen->Cursors(crHandPoint));
    EXPECT_EQ(Screen->Cursors(5), Screen->Cursors(crHandPoint));

    Screen->SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crDefault);
    // Going back to crDefault removes Qt's override instead of setting an arrow, so the controls'
    // own cursors show again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ApplicationTest, AControlsCursorShowsOverItThroughWmSetCursor) {
    Application->Initialize();
    TTopLevel form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* label = new TGraphicControl(&form);
    label->SetBounds(10, 10, 50, 20);
    label->SetParent(&form);
    label->SetCursor(crHandPoint);
    form.SetCursor(crIBeam);
    form.Show();
    QTest::mouseMove(&form, QPoint(20, 15));
    // The label has no window of its own, so its cursor has to appear on the form's widget while
    // the pointer is over it, and give way to the form's own at (150, 50).
    EXPECT_EQ(form.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&form, QPoint(150, 50));
    EXPECT_EQ(form.cursor().shape(), Qt::IBeamCursor);
}

TEST_F(ApplicationTest, TheScreenKnowsItsWorkArea) {
    const TRect area = Screen->WorkAreaRect();
    EXPECT_GT(Screen->WorkAreaWidth(), 0);
    EXPECT_GT(Screen->WorkAreaHeight(), 0);
    // The work area may fill the whole screen, so equal sizes are accepted.
    EXPECT_LE(area.right - area.left, Screen->Width());
    EXPECT_LE(area.bottom - area.top, Screen->Height());
}

// ---- capture ----

struct TCaptureLog {
    std::vector<std::string> events;
    void Proc(TMessage& message) {
        // LParam is recorded as a number: the handle of the window that takes the capture, or 0
        // when nobody does.
        if (message.Msg == WM_CAPTURECHANGED)
            events.push_back("changed " + std::to_string(message.LParam));
        if (message.Msg == WM_CANCELMODE) events.push_back("cancel mode");
        if (message.Msg == WM_MOUSEMOVE)
            events.push_back("move " + std::to_string(GET_X_LPARAM(message.LParam)) + "," +
                             std::to_string(GET_Y_LPARAM(message.LParam)));
        if (message.Msg == WM_LBUTTONUP) events.push_back("up");
    }
};

TEST_F(ApplicationTest, AHiddenWindowWithTheCaptureGetsTheProgramsMouse) {
    TCaptureLog log;
    const HWND hidden = AllocateHWnd(TWndMethod(&log, &TCaptureLog::Proc));
    TTopLevel form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    form.Show();
    // SetCapture answers the previous holder, and there is none yet.
    EXPECT_EQ(SetCapture(hidden), nullptr);
    EXPECT_EQ(GetCapture(), hidden);
    EXPECT_EQ(Mouse->Capture(), hidden);
    // The mouse is over the form, yet the events go to the hidden window. They arrive in screen
    // coordinates, which is why the expected position goes through ClientToScreen.
    QTest::mouseMove(&form, QPoint(30, 40));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(30, 40));
    const QPoint screen = form.ClientToScreen(QPoint(30, 40));
    // The capture moves to the form: the hidden window hears it with the new holder.
    SetCapture(form.Handle());
    EXPECT_EQ(GetCapture(), form.Handle());
    // The form holds the capture by now, so releasing it adds nothing to the hidden window's log,
    // which ends with the one change to the form.
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    DeallocateHWnd(hidden);
    EXPECT_EQ(log.events,
              (std::vector<std::string>{
                  "move " + std::to_string(screen.x()) + "," + std::to_string(screen.y()), "up",
                  "changed " + std::to_string(HandleNumber(form.Handle()))}));
}

TEST_F(ApplicationTest, TheCaptureIsLostWhenAModalFormStartsOrTheProgramIsDeactivated) {
    for (bool modal : {true, false}) {
        TCaptureLog log;
        const HWND hidden = AllocateHWnd(TWndMethod(&log, &TCaptureLog::Proc));
        SetCapture(hidden);
        if (modal) {
            TForm dialog(nullptr);
            // Runs inside the dialog's modal loop, so it sees that the capture is gone while the
            // dialog is still open; setting the modal result is what lets ShowModal return.
            Later([&] {
                EXPECT_EQ(GetCapture(), nullptr);
                dialog.SetModalResult(mrOk);
            });
            dialog.ShowModal();
        } else {
            // Sent by hand in place of the platform's own event, so the test does not depend on
            // another program taking the activation.
            QEvent deactivate(QEvent::ApplicationDeactivate);
            QApplication::sendEvent(qApp, &deactivate);
        }
        EXPECT_EQ(GetCapture(), nullptr);
        // Both ways give the same two messages in this order: the window is first told to cancel,
        // then that the capture has gone to nobody.
        EXPECT_EQ(log.events, (std::vector<std::string>{"cancel mode", "changed 0"})) << modal;
        DeallocateHWnd(hidden);
    }
}

TEST_F(ApplicationTest, LosingActivationPostsCmDeactivateToTheApplicationWindow) {
    std::vector<HWND> seen;
    struct THandlers {
        std::vector<HWND>& seen;
        void Message(TMsg& message, bool&) {
            if (message.message == CM_DEACTIVATE) seen.push_back(message.hwnd);
        }
    } handlers{seen};
    Application->SetOnMessage(TApplicationMessageEvent(&handlers, &THandlers::Message));
    QEvent activate(QEvent::ApplicationActivate);
    QApplication::sendEvent(qApp, &activate);
    // CM_DEACTIVATE is posted, not sent, so the queue has to be run before the filter can see it.
    // Doing this after the activation shows that becoming active posts none.
    Application->ProcessMessages();
    EXPECT_TRUE(seen.empty());
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    Application->ProcessMessages();
    // Exactly one message, addressed to the application's own window and not to a form.
    EXPECT_EQ(seen, std::vector<HWND>{Application->Handle()});
    Application->SetOnMessage(nullptr);
}

}  // namespace
