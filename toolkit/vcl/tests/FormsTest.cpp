/*
 * Drives real forms through modal loops, closing, release, activation, keys, tab order, placement
 * and scrolling, and compares what happened with the expected results. ShowModal and Run block
 * until something ends them, so a test hands its steps to Later first, and they run inside the
 * loop once it turns. Steps that must each see the loop's reaction to the one before are nested,
 * one Later inside another. Handler structs local to a test record the events in order. A step
 * that forgets to set a result or close the form leaves its test hanging in the loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "vcl/Dispatcher.h"
#include "vcl/Forms.h"

namespace {

using FormsTest = vcltest::AppTest;

// A push button as dialogs have them: a click gives the form the button's ModalResult; a
// Cancel button takes Esc as its click.
class TTestButton : public TCustomControl {
public:
    explicit TTestButton(TComponent* owner, TModalResult result = mrNone)
        : TCustomControl(owner), modalResult(result) {
        SetBounds(10, 10, 75, 25);
    }
    TModalResult modalResult;
    bool cancel = false;

    void Click() override {
        // The result is set before the inherited Click, so whatever that runs finds it in place. A
        // button without a parent form just clicks.
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult);
        TCustomControl::Click();
    }
    void Dispatch(TMessage& message) override {
        if (message.Msg == CM_DIALOGKEY && message.WParam == VK_ESCAPE && cancel) {
            Click();
            // A result of 1 tells the sender that the key was used. For buttons without the cancel
            // flag, Esc goes on to the inherited handling and closes nothing.
            message.Result = 1;
            return;
        }
        TCustomControl::Dispatch(message);
    }
};

// A form with an OK and a Cancel button. The form has no owner, so the destructor deletes it, and
// the buttons go with it because the form owns them. The member order matters: form is initialised
// first, as both buttons take it as their owner.
struct TDialog {
    TForm* form = new TForm(nullptr);
    TTestButton* ok = new TTestButton(form, mrOk);
    TTestButton* cancel = new TTestButton(form, mrCancel);
    TDialog() {
        form->SetBounds(100, 100, 300, 200);
        ok->SetParent(form);
        cancel->SetParent(form);
        // Both buttons start at 10 with a width of 75, so one of them has to move: clicks are sent
        // to the button's own place, and 100 is clear of the first one's right edge at 85.
        cancel->SetLeft(100);
    }
    ~TDialog() { delete form; }
};

// Each case ends the loop in another way. Closing the form, by either the form's Close or the
// widget's close, counts as mrCancel.
TEST_F(FormsTest, ShowModalRunsUntilAResultIsSet) {
    struct Case {
        std::string name;
        std::function<void(TDialog&)> end;
        TModalResult expected;
    };
    const std::vector<Case> cases = {
        {"OK clicked", [](TDialog& d) { QTest::mouseClick(d.ok, Qt::LeftButton); }, mrOk},
        {"Close", [](TDialog& d) { d.form->Close(); }, mrCancel},
        {"window closed", [](TDialog& d) { d.form->close(); }, mrCancel},
        {"Esc with a Cancel button",
         [](TDialog& d) {
             d.cancel->cancel = true;
             QTest::keyClick(d.form, Qt::Key_Escape);
         },
         mrCancel},
        {"Esc without one, then a result",
         [](TDialog& d) {
             QTest::keyClick(d.form, Qt::Key_Escape);
             // Esc that no button takes leaves the dialog open, so the case has to set a result
             // itself to let ShowModal return.
             EXPECT_EQ(d.form->ModalResult(), mrNone);
             d.form->SetModalResult(mrRetry);
         },
         mrRetry},
    };
    for (const Case& c : cases) {
        TDialog dialog;
        // Queued before ShowModal, which returns only after c.end has led to a result. The dialog
        // and the case are captured by reference and outlive the loop.
        Later([&] {
            EXPECT_TRUE(dialog.form->isVisible()) << c.name;
            EXPECT_TRUE(dialog.form->FormState() & fsModal) << c.name;
            c.end(dialog);
        });
        EXPECT_EQ(dialog.form->ShowModal(), c.expected) << c.name;
        EXPECT_FALSE(dialog.form->Visible()) << c.name;
        EXPECT_FALSE(dialog.form->FormState() & fsModal) << c.name;
    }
}

TEST_F(FormsTest, AVisibleDisabledOrModalFormCannotBeShownModal) {
    struct Case {
        std::string name;
        std::function<void(TForm&)> prepare;
    };
    const std::vector<Case> cases = {
        {"visible", [](TForm& f) { f.Show(); }},
        {"disabled", [](TForm& f) { f.SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        TForm form(nullptr);
        c.prepare(form);
        try {
            form.ShowModal();
            // Reached only if ShowModal wrongly accepted the form and then returned.
            ADD_FAILURE() << c.name << " was shown modal";
        } catch (const EInvalidOperation& error) {
            EXPECT_EQ(error.Message(), "Cannot make a visible window modal") << c.name;
        }
    }
    // Already modal: the second ShowModal fails inside the loop; the first goes on.
    TForm form(nullptr);
    QString message;
    Later([&] {
        try {
            // Hides the form first, so that its being modal already, not its being visible, is
            // what makes the second call fail. The message is the same for both.
            form.SetVisible(false);
            form.ShowModal();
        } catch (const EInvalidOperation& error) {
            message = error.Message();
        }
        // Stands outside the try block, so the outer loop ends even if no exception came; the
        // check of the message then fails instead of the test hanging.
        form.SetModalResult(mrAbort);
    });
    EXPECT_EQ(form.ShowModal(), mrAbort);
    EXPECT_EQ(message, "Cannot make a visible window modal");
}

TEST_F(FormsTest, CloseQueryAndOnCloseMayKeepAModalFormOpen) {
    struct THandlers {
        int queries = 0;
        TCloseAction action = caHide;
        // Refuses the first query (1 > 1 is false) and allows the later ones.
        void Query(TObject*, bool& canClose) { canClose = ++queries > 1; }
        void Closing(TObject*, TCloseAction& a) { a = action; }
    } handlers;
    TDialog dialog;
    dialog.form->OnCloseQuery = TCloseQueryEvent(&handlers, &THandlers::Query);
    dialog.form->OnClose = TCloseEvent(&handlers, &THandlers::Closing);
    handlers.action = caNone;
    Later([&] {
        dialog.form->SetModalResult(mrOk);  // refused by CloseQuery
        // Nested, so that the loop first gets to deal with the refused result; checked straight
        // after setting it, ModalResult would not show the refusal.
        Later([&] {
            // A refused result is put back to mrNone, which keeps the loop running and lets the
            // next one count.
            EXPECT_EQ(dialog.form->ModalResult(), mrNone);
            dialog.form->SetModalResult(mrOk);  // allowed, but OnClose says caNone
            Later([&] {
                EXPECT_TRUE(dialog.form->isVisible());
                handlers.action = caHide;
                dialog.form->SetModalResult(mrYes);
            });
        });
    });
    EXPECT_EQ(dialog.form->ShowModal(), mrYes);
    // One query for each result set: the refused mrOk, the mrOk that OnClose stopped with caNone,
    // and the mrYes that closed the form.
    EXPECT_EQ(handlers.queries, 3);
}

TEST_F(FormsTest, AWorkerEndsAModalLoopThroughSynchronize) {
    TForm form(nullptr);
    // Atomic, because the main thread writes it while the worker polls it.
    std::atomic<bool> shown{false};
    // Runs once the modal loop turns, so the worker cannot set its result before ShowModal has
    // begun.
    Later([&] { shown = true; });
    std::thread worker([&] {
        while (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Forms belong to the main thread, so the worker has the result set there. The modal loop
        // must run synchronised calls, or both threads would wait for each other.
        Synchronize([&] { form.SetModalResult(mrYes); });
    });
    EXPECT_EQ(form.ShowModal(), mrYes);
    // Joined only after the loop has ended: a join before it would block the main thread that
    // Synchronize needs.
    worker.join();
}

// A modal form shown from inside another's loop: posts, timers and a worker's synchronised
// call all run inside the inner loop; each loop ends with its own result, inner first.
TEST_F(FormsTest, NestedModalLoopsRunPostsAndSynchronisedCalls) {
    TForm outer(nullptr);
    TForm inner(nullptr);
    std::vector<std::string> events;
    struct TReceiver {
        std::vector<std::string>& events;
        void Proc(TMessage& message) {
            events.push_back("posted " + std::to_string(message.WParam));
        }
    } receiver{events};
    // Makes a window whose messages go to receiver.Proc, so a posted message can be followed apart
    // from both forms.
    const HWND window = AllocateHWnd(TWndMethod(&receiver, &TReceiver::Proc));
    // Declared outside the steps, since it starts inside the inner loop and is joined after both
    // loops have ended.
    std::thread worker;
    // This step runs in the outer loop. It queues the next one and then blocks in inner.ShowModal,
    // so that one runs in the inner loop.
    Later([&] {
        Later([&] {
            EXPECT_TRUE(inner.FormState() & fsModal);
            PostMessage(window, WM_USER, 1, 0);
            worker = std::thread([&] {
                Synchronize([&] { events.push_back("synchronised"); });
                Synchronize([&] {
                    // The outer result is set first on purpose: the outer ShowModal is still
                    // waiting below the inner one on the stack, so "inner 1" has to be recorded
                    // before "outer 7".
                    outer.SetModalResult(mrNo);  // the outer loop ends only after the inner
                    inner.SetModalResult(mrOk);
                });
            });
        });
        events.push_back("inner " + std::to_string(inner.ShowModal()));
    });
    events.push_back("outer " + std::to_string(outer.ShowModal()));
    worker.join();
    DeallocateHWnd(window);
    EXPECT_EQ(events, (std::vector<std::string>{"posted 1", "synchronised", "inner 1", "outer 7"}));
}

TEST_F(FormsTest, ExceptionsInsideTheLoopReachOnException) {
    struct THandlers {
        std::vector<std::string> seen;
        void Caught(TObject* sender, const Exception& error) {
            // Prefixes the sender's class name if there is a sender. The click comes with the
            // button; the queued call has none and shows its bare text.
            seen.push_back((sender ? sender->ClassName().toStdString() + ": " : std::string()) +
                           error.Message().toStdString());
        }
        void Throw(TObject*, TMouseButton, TShiftState, int, int) {
            throw EInvalidOperation("from a click");
        }
    } handlers;
    Application->OnException = TExceptionEvent(&handlers, &THandlers::Caught);
    TDialog dialog;
    dialog.ok->OnMouseDown = TMouseEvent(&handlers, &THandlers::Throw);
    Later([&] {
        QTest::mouseClick(dialog.ok, Qt::LeftButton);  // throws, yet the click still ends it
    });
    // Queue does not wait for the call to run, so the thread can be joined at once and the call is
    // pending before the loop starts. It throws a std::runtime_error, which has to reach the
    // handler as an Exception with the same text.
    std::thread([] { Queue([] { throw std::runtime_error("from a queued call"); }); }).join();
    EXPECT_EQ(dialog.form->ShowModal(), mrOk);
    // The click may end the modal loop before the queued call has run, so the test keeps handling
    // messages until both errors are in.
    RunUntil([&] { return handlers.seen.size() == 2; });
    ASSERT_EQ(handlers.seen.size(), 2u);
    EXPECT_EQ(handlers.seen[0], "TTestButton: from a click");
    EXPECT_EQ(handlers.seen[1], "from a queued call");
}

TEST_F(FormsTest, CloseActionsAndRelease) {
    struct THandlers {
        TCloseAction action = caHide;
        bool canClose = true;
        void Closing(TObject*, TCloseAction& a) { a = action; }
        void Query(TObject*, bool& can) { can = canClose; }
    } handlers;
    struct Case {
        TCloseAction action;
        bool canClose;
        bool visibleAfter;
        bool freedAfterMessages;
    };
    // With caFree the form is still visible right after Close and goes when the messages run. In
    // the last row the refused query wins over caHide, so the form stays.
    const std::vector<Case> cases = {
        {caHide, true, false, false}, {caNone, true, true, false},  {caMinimize, true, true, false},
        {caFree, true, true, true},   {caHide, false, true, false},
    };
    for (const Case& c : cases) {
        // The QPointer turns null when the form is destroyed, which lets the test see the moment
        // it is freed.
        QPointer<TForm> form = new TForm(nullptr);
        form->OnClose = TCloseEvent(&handlers, &THandlers::Closing);
        form->OnCloseQuery = TCloseQueryEvent(&handlers, &THandlers::Query);
        handlers.action = c.action;
        handlers.canClose = c.canClose;
        form->Show();
        form->Close();
        // Close may be called from the form's own handlers, so caFree must not destroy the form
        // before Close returns.
        ASSERT_TRUE(form) << "freed before the queued messages ran";
        EXPECT_EQ(form->Visible(), c.visibleAfter) << int(c.action);
        if (c.action == caMinimize) {
            EXPECT_EQ(form->WindowState(), wsMinimized);
        }
        Application->ProcessMessages();
        EXPECT_EQ(form.isNull(), c.freedAfterMessages) << int(c.action);
        // Frees the forms that stayed; for the freed one the pointer is null and delete does
        // nothing.
        delete form.data();
    }
}

// A hook that replaces a form's message method and, as skins do, goes on with the form after the
// replaced method returns: it notes whether the form is still there then.
struct TFormHook {
    QPointer<TForm> Form;
    TWndMethod Previous;
    std::vector<std::string> Seen;
    void Hooked(TMessage& message) {
        // Noted before the call, so the check afterwards does not depend on what the form's method
        // left in the message.
        const bool release = message.Msg == CM_RELEASE;
        Previous(message);
        if (release) Seen.push_back(Form ? "there" : "freed");
    }
};

TEST_F(FormsTest, AReleasedFormIsFreedOnlyOnceTheHooksOnItsMessageMethodReturned) {
    TFormHook hook;
    QPointer<TForm> form = new TForm(nullptr);
    hook.Form = form;
    // The old method has to be saved before it is replaced, as the hook passes every message on to
    // it. The hook is declared before the form is made and outlives it, so WindowProc stays valid
    // while the form exists.
    hook.Previous = form->WindowProc;
    form->WindowProc = TWndMethod(&hook, &TFormHook::Hooked);
    form->Show();
    form->Release();
    Application->ProcessMessages();
    // One entry shows that CM_RELEASE passed through the hook once and that the form outlived the
    // replaced method; the next check shows that it was freed afterwards.
    EXPECT_EQ(hook.Seen, std::vector<std::string>{"there"});
    EXPECT_TRUE(form.isNull());
    delete form.data();
}

TEST_F(FormsTest, AReleasedFormFreedFirstDropsTheReleaseMessage) {
    auto* form = new TForm(nullptr);
    form->Release();
    delete form;
    Application->ProcessMessages();
    // There is nothing to compare: the test passes if handling the pending message does not touch
    // the deleted form.
    SUCCEED();
}

TEST_F(FormsTest, ShowAndCreateEventsAndTheMainForm) {
    struct THandlers {
        std::vector<std::string> events;
        void Created(TObject*) { events.push_back("create"); }
        void Shown(TObject*) { events.push_back("show"); }
        void Hidden(TObject*) { events.push_back("hide"); }
        void Destroyed(TObject*) { events.push_back("destroy"); }
    } handlers;
    class TMainForm : public TForm {
    public:
        explicit TMainForm(TComponent* owner) : TForm(owner) {}
    };
    bool initialised = false;
    InitProc = [&] { initialised = true; };
    Application->Initialize();
    // InitProc is global and its function refers to a local variable, so it is cleared as soon as
    // Initialize has called it.
    InitProc = nullptr;
    EXPECT_TRUE(initialised);

    TMainForm* main = nullptr;
    TForm* second = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(second);
    // The first form made through CreateForm becomes the main form; the second leaves that as it
    // is.
    EXPECT_EQ(Application->MainForm(), main);
    EXPECT_EQ(main->Owner(), static_cast<TComponent*>(Application));
    second->OnCreate = TNotifyEvent(&handlers, &THandlers::Created);
    second->OnShow = TNotifyEvent(&handlers, &THandlers::Shown);
    second->OnHide = TNotifyEvent(&handlers, &THandlers::Hidden);
    second->OnDestroy = TNotifyEvent(&handlers, &THandlers::Destroyed);
    second->Show();  // OnCreate already ran inside CreateForm: not again
    second->Hide();
    delete second;
    EXPECT_EQ(handlers.events, (std::vector<std::string>{"show", "hide", "destroy"}));

    // Closing the main form ends Run.
    Later([&] { main->Close(); });
    // Blocks until the queued Close of the main form has run, which also sets Terminated.
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(FormsTest, ScreenListsFormsMostRecentlyActiveFirst) {
    TForm a(nullptr);
    TForm b(nullptr);
    TForm c(nullptr);
    const auto order = [] {
        std::vector<TCustomForm*> forms;
        for (int i = 0; i < Screen->FormCount(); ++i) forms.push_back(Screen->Forms(i));
        return forms;
    };
    // Before any of them was active, the forms stand in the order they were made.
    EXPECT_EQ(order(), (std::vector<TCustomForm*>{&a, &b, &c}));
    for (TForm* form : {&a, &b, &c}) form->Show();
    QApplication::setActiveWindow(&b);
    // The change of the active window may reach Screen only through the event loop, so the test
    // runs it until ActiveForm follows.
    RunUntil([&] { return Screen->ActiveForm() == &b; });
    EXPECT_EQ(Screen->ActiveForm(), &b);
    // The activated form moves to the front and the others keep their order among themselves: a,
    // b, c becomes b, a, c, and activating c next gives c, b, a.
    EXPECT_EQ(order(), (std::vector<TCustomForm*>{&b, &a, &c}));
    QApplication::setActiveWindow(&c);
    RunUntil([&] { return Screen->ActiveForm() == &c; });
    EXPECT_EQ(order(), (std::vector<TCustomForm*>{&c, &b, &a}));
    {
        TForm d(nullptr);
        EXPECT_EQ(Screen->FormCount(), 4);
    }
    // The form destroyed at the end of the block has left the list without disturbing the order of
    // the rest.
    EXPECT_EQ(order(), (std::vector<TCustomForm*>{&c, &b, &a}));
}

TEST_F(FormsTest, OnShortCutSeesKeysBeforeTheFocusedControlAndKeyPreview) {
    struct THandlers {
        std::vector<std::string> events;
        void ShortCut(TMessage& message, bool& handled) {
            events.push_back("shortcut " + std::to_string(ShortCutOfKeyMessage(message)));
            // The low byte holds the key and the modifiers such as scCtrl lie above it, so Ctrl+S
            // is claimed here whatever its modifiers.
            handled = (ShortCutOfKeyMessage(message) & 0xFF) == 'S';
        }
        void FormKey(TObject*, WORD& key, TShiftState) {
            events.push_back("form key " + std::to_string(key));
        }
        void PanelKey(TObject*, WORD& key, TShiftState) {
            events.push_back("panel key " + std::to_string(key));
        }
    } handlers;
    TForm form(nullptr);
    auto* panel = new TWinControl(&form);
    panel->SetParent(&form);
    // With KeyPreview the form's OnKeyDown gets a key before the panel's does.
    form.SetKeyPreview(true);
    form.OnShortCut = TShortCutEvent(&handlers, &THandlers::ShortCut);
    form.OnKeyDown = TKeyEvent(&handlers, &THandlers::FormKey);
    panel->OnKeyDown = TKeyEvent(&handlers, &THandlers::PanelKey);
    form.Show();
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_S, Qt::ControlModifier}, std::pair{Qt::Key_A, Qt::NoModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(panel, &press);
    }
    // Ctrl+S was handled as a shortcut and went no further, so it leaves one entry. A was not, and
    // passes through all three handlers.
    EXPECT_EQ(handlers.events, (std::vector<std::string>{"shortcut " + std::to_string(scCtrl | 'S'),
                                                         "shortcut " + std::to_string('A'),
                                                         "form key 65", "panel key 65"}));
}

// The first show centres a form in the work area or over its owner and keeps it inside the
// work area; a form larger than the work area shows its top-left part.
TEST_F(FormsTest, TheFirstShowPlacesAFormInsideTheWorkArea) {
    const TRect w = Screen->WorkAreaRect();
    const int areaWidth = w.right - w.left;
    const int areaHeight = w.bottom - w.top;
    TForm owner(nullptr);
    // The owner's centre lies at w.left - 300 + 200 = w.left - 100 and w.bottom - 100 + 150 =
    // w.bottom + 50. A form of 200 x 120 centred there would start at w.left - 200 and w.bottom -
    // 10, so it is moved in to w.left and w.bottom - 120.
    owner.SetBounds(w.left - 300, w.bottom - 100, 400, 300);
    owner.Show();
    struct Case {
        const char* name;
        TPosition position;
        QSize size;
        QPoint expected;
    };
    // Centring a form 50 wider than the area would put its left edge at -25, so it starts at
    // w.left instead and runs over on the right. A designed form keeps its place, even partly
    // outside the area.
    const Case cases[] = {
        {"fits the screen",
         poScreenCenter,
         {200, 100},
         {w.left + (areaWidth - 200) / 2, w.top + (areaHeight - 100) / 2}},
        {"wider than the screen",
         poScreenCenter,
         {areaWidth + 50, 100},
         {w.left, w.top + (areaHeight - 100) / 2}},
        {"larger than the screen",
         poScreenCenter,
         {areaWidth + 50, areaHeight + 40},
         {w.left, w.top}},
        {"over its owner off the screen", poOwnerFormCenter, {200, 120}, {w.left, w.bottom - 120}},
        {"designed", poDesigned, {200, 120}, {w.left - 40, w.top - 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm form(&owner);
        form.SetPosition(c.position);
        // Starts each form partly outside the area, so a position that was not worked out on the
        // first show would be noticed.
        form.SetBounds(w.left - 40, w.top - 30, c.size.width(), c.size.height());
        form.Show();
        EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()),
                  QRect(c.expected, c.size));
    }
}

// Controls made in one order and given another tab order: Tab follows the tab order (skipping a
// control without TabStop), also into a panel, round to the first, and Shift+Tab goes back;
// Ctrl+Tab is the controls' own (a page control turns its pages with it).
TEST_F(FormsTest, TabMovesTheFocusAlongTheTabOrder) {
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    auto* panel = new TWinControl(&form);
    panel->SetParent(&form);
    std::vector<TWinControl*> made;
    // The parents give made[0], made[1] and made[3] to the form and made[2] to the panel, so Tab
    // has to go into the panel and out again.
    for (TWinControl* parent : std::vector<TWinControl*>{&form, &form, panel, &form}) {
        auto* control = new TWinControl(&form);
        control->SetParent(parent);
        control->SetTabStop(true);
        control->setFocusPolicy(Qt::StrongFocus);
        made.push_back(control);
    }
    made[3]->SetTabOrder(0);
    made[1]->SetTabStop(false);
    form.Show();
    QApplication::setActiveWindow(&form);
    made[3]->SetFocus();
    const auto tab = [](Qt::KeyboardModifiers modifiers) {
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
        // set.
        const int key = modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QStringLiteral("\t"));
        // The receiver is looked up for each press, because the press before has moved the focus.
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    };
    // Tab order: made[3], the panel (no TabStop) with made[2], made[0], made[1] (no TabStop).
    const std::pair<Qt::KeyboardModifiers, int> steps[] = {{Qt::NoModifier, 2},
                                                           {Qt::NoModifier, 0},
                                                           {Qt::NoModifier, 3},
                                                           {Qt::ShiftModifier, 0},
                                                           {Qt::ShiftModifier, 2}};
    // The numbers are indexes into made. From made[3] the focus goes to 2, 0 and, past made[1],
    // round to 3; backwards it passes made[1] again on the way to 0 and then 2.
    for (const auto& [modifiers, expected] : steps) {
        tab(modifiers);
        EXPECT_EQ(QApplication::focusWidget(), made[std::size_t(expected)]) << expected;
    }
    // The steps ended on made[2], so an unchanged focus shows that the form left Ctrl+Tab alone.
    tab(Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), made[2]);
}

TEST_F(FormsTest, AScrollBoxScrollsItsChildren) {
    TForm form(nullptr);
    auto* box = new TScrollBox(&form);
    box->SetParent(&form);
    box->SetBounds(0, 0, 100, 100);
    auto* child = new TWinControl(&form);
    child->SetParent(box);
    child->SetBounds(10, 150, 50, 50);
    form.Show();
    // The child reaches down to 150 + 50 = 200 in a box 100 high, so it needs a vertical bar. Its
    // right edge at 60 fits, so there is no horizontal one.
    EXPECT_TRUE(box->ScrollBarVisible(SB_VERT));
    EXPECT_FALSE(box->ScrollBarVisible(SB_HORZ));
    box->ScrollInView(child);
    // Scrolls just far enough to show the child's bottom edge: 200 - 100 = 100. The child itself
    // moves, so its Top reads 150 - 100 = 50.
    EXPECT_EQ(box->ScrollPosition(), QPoint(0, 100));
    EXPECT_EQ(child->Top(), 50);
    box->Perform(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(child->Top(), 150);
    box->Perform(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    // The end of the range is the content's height less the box's, again 200 - 100, so SB_BOTTOM
    // lands where ScrollInView did.
    EXPECT_EQ(box->ScrollPosition(), QPoint(0, 100));
}

}  // namespace
