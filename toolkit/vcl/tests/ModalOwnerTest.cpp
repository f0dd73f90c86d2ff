// Modal forms and their owner windows: which window owns a form under PopupMode, PopupParent and
// Application.ModalPopupMode, the owner disabled while the modal loop runs and enabled again
// however the loop ends, and a key held across a modal form's coming or going acting only once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// What a modal form saw of its owner while its loop ran.
struct TOwnerSeen {
    HWND owner = nullptr;
    bool ownerEnabled = true;
    int disabledForms = 0;
};

class ModalOwnerTest : public vcltest::AppTest {
protected:
    // Makes `form` the program's active window, as the window system would.
    static bool Activate(TCustomForm& form) {
        form.Show();
        QApplication::setActiveWindow(&form);
        return RunUntil([&] { return GetActiveWindow() == form.Handle(); });
    }

    // Shows `dialog` modally; inside the loop notes its owner and whether that is enabled, then
    // ends the loop with mrOk.
    static TOwnerSeen ShowAndLook(TCustomForm& dialog) {
        TOwnerSeen seen;
        Later([&] {
            seen.owner = GetWindow(dialog.Handle(), GW_OWNER);
            seen.ownerEnabled = IsWindowEnabled(seen.owner);
            for (int i = 0; i < Screen->FormCount(); ++i)
                seen.disabledForms += Screen->Forms(i)->Enabled() ? 0 : 1;
            dialog.SetModalResult(mrOk);
        });
        EXPECT_EQ(dialog.ShowModal(), mrOk);
        return seen;
    }
};

TEST_F(ModalOwnerTest, PopupModeChoosesTheOwnerAndTheLoopDisablesIt) {
    struct Case {
        std::string name;
        TPopupMode formMode;
        TPopupMode applicationMode;
        bool withPopupParent;
        // "app", "main", "active" or "parent"
        std::string owner;
    };
    const std::vector<Case> cases = {
        {"pmNone everywhere: the application window", pmNone, pmNone, false, "app"},
        {"pmAuto: the active form", pmAuto, pmNone, false, "active"},
        {"pmExplicit with a parent", pmExplicit, pmNone, true, "parent"},
        {"pmExplicit without one: the main form", pmExplicit, pmNone, false, "main"},
        {"application pmAuto stands in for pmNone", pmNone, pmAuto, false, "active"},
        {"application pmExplicit: the main form", pmNone, pmExplicit, false, "main"},
        {"the form's own mode wins", pmExplicit, pmAuto, true, "parent"},
    };
    for (const Case& c : cases) {
        TForm* mainForm = nullptr;
        Application->CreateForm(mainForm);
        auto& active = *new TForm(mainForm);
        auto& parent = *new TForm(mainForm);
        auto& dialog = *new TForm(mainForm);
        parent.Show();
        ASSERT_TRUE(Activate(active)) << c.name;
        Application->SetModalPopupMode(c.applicationMode);
        dialog.SetPopupMode(c.formMode);
        if (c.withPopupParent) dialog.SetPopupParent(&parent);
        const std::map<std::string, HWND> owners = {{"app", Application->Handle()},
                                                    {"main", mainForm->Handle()},
                                                    {"active", active.Handle()},
                                                    {"parent", parent.Handle()}};
        const TOwnerSeen seen = ShowAndLook(dialog);
        EXPECT_EQ(seen.owner, owners.at(c.owner)) << c.name;
        // The application window is never disabled; a form is, for the loop's length.
        EXPECT_TRUE(c.owner == "app" || !seen.ownerEnabled) << c.name;
        EXPECT_EQ(seen.disabledForms, c.owner == "app" ? 0 : 1) << c.name;
        for (const auto& [name, window] : owners)
            EXPECT_TRUE(IsWindowEnabled(window) || name == "app") << c.name << ": " << name;
        DoneApplication();
    }
}

TEST_F(ModalOwnerTest, PopupParentMakesTheModeExplicitAndForgetsAFreedForm) {
    TForm dialog(nullptr);
    auto parent = std::make_unique<TForm>(nullptr);
    dialog.Show();
    dialog.SetPopupParent(parent.get());
    EXPECT_EQ(dialog.PopupMode(), pmExplicit);
    EXPECT_EQ(GetWindow(dialog.Handle(), GW_OWNER), parent->Handle());
    // The Qt window follows: the window system keeps the form above its owner.
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->transientParent(), parent->windowHandle());
    parent.reset();
    EXPECT_EQ(dialog.PopupParent(), nullptr);
    EXPECT_EQ(GetWindow(dialog.Handle(), GW_OWNER), nullptr);
    // Back to pmNone: the application window owns it again.
    dialog.SetPopupMode(pmNone);
    EXPECT_EQ(GetWindow(dialog.Handle(), GW_OWNER), Application->Handle());
}

// Outside modal loops pmAuto takes the form active when the form shows; with none other active,
// the main form.
TEST_F(ModalOwnerTest, AnAutomaticFormIsOwnedByTheFormActiveWhenItShows) {
    TForm* mainForm = nullptr;
    Application->CreateForm(mainForm);
    auto& first = *new TForm(mainForm);
    auto& second = *new TForm(mainForm);
    auto& popup = *new TForm(mainForm);
    popup.SetPopupMode(pmAuto);
    ASSERT_TRUE(Activate(first));
    popup.Show();
    EXPECT_EQ(GetWindow(popup.Handle(), GW_OWNER), first.Handle());
    popup.Hide();
    ASSERT_TRUE(Activate(second));
    popup.Show();
    EXPECT_EQ(GetWindow(popup.Handle(), GW_OWNER), second.Handle());
    // Active itself: the main form takes over.
    ASSERT_TRUE(Activate(popup));
    popup.Hide();
    popup.Show();
    EXPECT_EQ(GetWindow(popup.Handle(), GW_OWNER), mainForm->Handle());
    EXPECT_TRUE(first.Enabled() && second.Enabled());
}

// However the loop ends, the owner comes back enabled and the form is no longer modal.
TEST_F(ModalOwnerTest, TheOwnerIsEnabledAgainHoweverTheLoopEnds) {
    struct Case {
        std::string name;
        std::function<void(TForm*&)> end;
        bool throws;
    };
    const std::vector<Case> cases = {
        {"a result", [](TForm*& d) { d->SetModalResult(mrOk); }, false},
        {"Terminate", [](TForm*&) { Application->Terminate(); }, false},
        {"an exception from OnCloseQuery",
         [](TForm*& d) {
             struct TThrower {
                 void Query(TObject*, bool&) { throw std::runtime_error("refused"); }
             };
             static TThrower thrower;
             d->OnCloseQuery = TCloseQueryEvent(&thrower, &TThrower::Query);
             d->SetModalResult(mrOk);
         },
         true},
        {"the form freed",
         [](TForm*& d) {
             delete d;
             d = nullptr;
         },
         false},
    };
    for (const Case& c : cases) {
        auto& owner = *new TForm(Application);
        owner.Show();
        auto* dialog = new TForm(nullptr);
        dialog->SetPopupParent(&owner);
        bool disabledInside = false;
        Later([&] {
            disabledInside = !owner.Enabled();
            c.end(dialog);
        });
        bool threw = false;
        try {
            dialog->ShowModal();
        } catch (const std::exception&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.name;
        EXPECT_TRUE(disabledInside) << c.name;
        EXPECT_TRUE(owner.Enabled()) << c.name;
        EXPECT_TRUE(IsWindowEnabled(owner.Handle())) << c.name;
        if (dialog) {
            EXPECT_FALSE(dialog->Visible()) << c.name;
            EXPECT_FALSE(dialog->FormState() & fsModal) << c.name;
            dialog->OnCloseQuery = {};
        }
        delete dialog;
        DoneApplication();
    }
}

// A modal form shown from another's loop: each owner is disabled while a form it owns is
// modal. An owner that was already disabled (the inner form owned by the same window as the
// outer one) stays disabled until the loop that disabled it ends.
TEST_F(ModalOwnerTest, NestedModalFormsDisableAndEnableTheirOwnersInTurn) {
    TForm mainForm(nullptr);
    TForm outer(nullptr);
    TForm inner(nullptr);
    TForm sibling(nullptr);
    outer.SetPopupParent(&mainForm);
    inner.SetPopupParent(&outer);
    sibling.SetPopupParent(&mainForm);
    mainForm.Show();
    std::vector<std::string> events;
    const auto state = [&](const std::string& when) {
        events.push_back(when + ": main " + (mainForm.Enabled() ? "on" : "off") + ", outer " +
                         (outer.Enabled() ? "on" : "off"));
    };
    Later([&] {
        state("outer shown");
        Later([&] {
            state("inner shown");
            inner.SetModalResult(mrOk);
        });
        inner.ShowModal();
        state("inner ended");
        Later([&] {
            state("sibling shown");
            sibling.SetModalResult(mrOk);
        });
        sibling.ShowModal();
        state("sibling ended");
        outer.SetModalResult(mrOk);
    });
    outer.ShowModal();
    state("outer ended");
    EXPECT_EQ(events, (std::vector<std::string>{
                          "outer shown: main off, outer on", "inner shown: main off, outer off",
                          "inner ended: main off, outer on", "sibling shown: main off, outer on",
                          "sibling ended: main off, outer on", "outer ended: main on, outer on"}));
}

// An owner disabled before the modal form shows is left disabled after it.
TEST_F(ModalOwnerTest, AnOwnerDisabledBeforehandStaysDisabled) {
    TForm owner(nullptr);
    TForm dialog(nullptr);
    owner.Show();
    EnableWindow(owner.Handle(), false);
    dialog.SetPopupParent(&owner);
    ShowAndLook(dialog);
    EXPECT_FALSE(owner.Enabled());
}

// A disabled form keeps the look of its controls (Qt does not grey them) but takes no input.
TEST_F(ModalOwnerTest, ADisabledFormTakesNoInputButKeepsItsLook) {
    TForm form(nullptr);
    auto* pad = new TCustomControl(&form);
    pad->SetParent(&form);
    pad->SetBounds(10, 10, 50, 50);
    int clicks = 0;
    struct TCounter {
        int& clicks;
        void Clicked(TObject*) { ++clicks; }
    } counter{clicks};
    pad->OnClick = TNotifyEvent(&counter, &TCounter::Clicked);
    form.Show();
    EXPECT_FALSE(EnableWindow(form.Handle(), false));  // it was enabled before
    EXPECT_FALSE(form.Enabled());
    EXPECT_TRUE(GetWindowLong(form.Handle(), GWL_STYLE) & WS_DISABLED);
    EXPECT_TRUE(pad->isEnabled());
    EXPECT_TRUE(pad->Enabled());
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);
    EnableWindow(form.Handle(), true);
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

// A key held while a modal form comes or goes acts once. Enter answers a question on its press;
// the window system hands the rest of the held key, its repeats and its release, to the window
// that has the focus once the question is gone, where Enter clicks the focused button. The same
// goes for a press that opens a question: its repeats must not answer it.
TEST_F(ModalOwnerTest, AKeyHeldAcrossAModalFormActsOnlyOnce) {
    struct TClicks {
        int behind = 0;
        void Behind(TObject*) { ++behind; }
    } clicks;
    const auto key = [](QWidget* target, QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        QCoreApplication::sendEvent(target, &event);
    };
    TForm* mainForm = nullptr;
    Application->CreateForm(mainForm);
    auto* behind = new TButton(mainForm);
    behind->SetParent(mainForm);
    behind->OnClick = TNotifyEvent(&clicks, &TClicks::Behind);
    mainForm->SetActiveControl(behind);
    auto& question = *new TForm(mainForm);
    auto* yes = new TButton(&question);
    yes->SetParent(&question);
    yes->SetModalResult(mrOk);
    question.SetActiveControl(yes);
    ASSERT_TRUE(Activate(*mainForm));
    ASSERT_TRUE(RunUntil([&] { return behind->Focused(); }));

    // Enter, pressed on the question, answers it; held, it goes on to the window behind.
    Later([&] {
        ASSERT_TRUE(RunUntil([&] { return yes->Focused(); }));
        key(yes, QEvent::KeyPress, false);
    });
    ASSERT_EQ(question.ShowModal(), mrOk);
    ASSERT_TRUE(RunUntil([&] { return behind->Focused(); }));
    key(behind, QEvent::KeyPress, true);
    key(behind, QEvent::KeyRelease, true);
    key(behind, QEvent::KeyPress, true);
    key(behind, QEvent::KeyRelease, false);
    EXPECT_EQ(clicks.behind, 0) << "the Enter that answered the question clicked behind it";
    key(behind, QEvent::KeyPress, false);
    key(behind, QEvent::KeyRelease, false);
    EXPECT_EQ(clicks.behind, 1) << "a new press is the person's";

    // Enter on the window's button opens the question; held, its repeats reach the question.
    int answer = mrNone;
    bool askedOn = false;
    struct TAsk {
        TForm& question;
        int& answer;
        void Ask(TObject*) { answer = question.ShowModal(); }
    } ask{question, answer};
    behind->OnClick = TNotifyEvent(&ask, &TAsk::Ask);
    Later([&] {
        ASSERT_TRUE(RunUntil([&] { return yes->Focused(); }));
        key(yes, QEvent::KeyPress, true);
        key(yes, QEvent::KeyRelease, true);
        askedOn = question.ModalResult() == mrNone;
        if (askedOn) question.SetModalResult(mrCancel);
    });
    key(behind, QEvent::KeyPress, false);
    EXPECT_TRUE(askedOn) << "the Enter that opened the question answered it";
    EXPECT_EQ(answer, mrCancel);
    key(behind, QEvent::KeyRelease, false);
}

}  // namespace
