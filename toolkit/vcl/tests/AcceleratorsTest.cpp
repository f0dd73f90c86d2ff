/*
 * Checks how key presses reach a control through the letter marked in a caption, and what follows:
 * a label hands the focus to its focus control, a button clicks, a check box takes the focus and
 * toggles. Each test builds a shown and active TAccelForm, and the table builds a new one for each
 * row. Control then runs the same way: focus a control, type into whatever has the focus, and look
 * at the focus, the click count and the text. The form has to be active before a key is typed,
 * because Qt has no focus widget to type into otherwise.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

using AcceleratorsTest = vcltest::AppTest;

// A form whose labels name their edits by accelerator, with buttons and a check box that have
// accelerators of their own; a panel holds the last label and edit.
struct TAccelForm {
    // Must stay the first member: the controls below are made with its address as their owner, and
    // members are initialised in the order they are declared.
    TForm form{nullptr};
    TEdit* start = new TEdit(&form);
    TLabel* nameLabel = new TLabel(&form);
    TEdit* name = new TEdit(&form);
    TLabel* ampLabel = new TLabel(&form);
    TEdit* amp = new TEdit(&form);
    TButton* go = new TButton(&form);
    TButton* plain = new TButton(&form);
    TCheckBox* check = new TCheckBox(&form);
    TPanel* panel = new TPanel(&form);
    TLabel* innerLabel = new TLabel(&form);
    TEdit* inner = new TEdit(&form);
    int goClicks = 0;

    TAccelForm() {
        form.SetBounds(0, 0, 400, 300);
        int top = 0;
        for (TControl* control : std::vector<TControl*>{start, nameLabel, name, ampLabel, amp, go,
                                                        plain, check, panel}) {
            control->SetParent(&form);
            control->SetTop(top);
            // Nine controls end up 30 apart, from 0 for the first edit to 240 for the panel,
            // inside the form's height of 300.
            top += 30;
        }
        innerLabel->SetParent(panel);
        inner->SetParent(panel);
        inner->SetLeft(60);
        nameLabel->SetCaption("&Name");
        nameLabel->SetFocusControl(name);
        ampLabel->SetCaption("R&&D");  // a plain "&": no accelerator
        ampLabel->SetFocusControl(amp);
        innerLabel->SetCaption("&Inner");
        innerLabel->SetFocusControl(inner);
        go->SetCaption("&Go");
        // The event keeps this object's address, so a TAccelForm has to stay where it was built;
        // the tests hold it as a local variable.
        go->OnClick = TNotifyEvent(this, &TAccelForm::GoClicked);
        plain->SetCaption("Plain");
        check->SetCaption("&Keep");
        form.Show();
        form.activateWindow();
        // A constructor cannot use ASSERT_TRUE, so a failed activation is recorded and the test
        // goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    void GoClicked(TObject*) { ++goClicks; }
};

// Types a key into whatever has the focus, as the keyboard would.
void TypeIntoFocus(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    // A failure here leaves just this helper, and the calling test carries on without a key typed.
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

TEST_F(AcceleratorsTest, KeysReachTheAcceleratorsOfTheFormsControls) {
    using Pick = std::function<TWinControl*(TAccelForm&)>;
    // The cases name controls by function because the table exists before any form does; each row
    // looks them up in its own form.
    const Pick start = [](TAccelForm& f) { return f.start; };
    const Pick name = [](TAccelForm& f) { return f.name; };
    const Pick inner = [](TAccelForm& f) { return f.inner; };
    const Pick plain = [](TAccelForm& f) { return f.plain; };
    struct Case {
        std::string name;
        Pick startAt;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Pick focusAfter;
        int goClicks;
        QString startText;  // what the starting edit holds afterwards
    };
    const std::vector<Case> cases = {
        {"Alt+N from an edit focuses the label's control", start, Qt::Key_N, Qt::AltModifier, name,
         0, ""},
        {"Alt+G from an edit clicks the button, the focus stays", start, Qt::Key_G, Qt::AltModifier,
         start, 1, ""},
        {"a plain letter in an edit is typed, not an accelerator", start, Qt::Key_N, Qt::NoModifier,
         start, 0, "n"},
        {"a plain letter on a button is an accelerator", plain, Qt::Key_G, Qt::NoModifier, plain, 1,
         ""},
        {"a plain letter on a button focuses a label's control", plain, Qt::Key_N, Qt::NoModifier,
         name, 0, ""},
        {"\"&&\" is no accelerator", start, Qt::Key_D, Qt::AltModifier, start, 0, ""},
        {"an unknown letter does nothing", start, Qt::Key_Z, Qt::AltModifier, start, 0, ""},
        {"labels inside a panel hear it too", start, Qt::Key_I, Qt::AltModifier, inner, 0, ""},
    };
    for (const Case& c : cases) {
        // A new form for each row starts with no clicks and an empty edit, so the counts and texts
        // in the table do not add up over the rows.
        TAccelForm f;
        c.startAt(f)->SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(c.startAt(f)->Focused()) << c.name;
        TypeIntoFocus(c.key, c.modifiers);
        QApplication::processEvents();
        EXPECT_TRUE(c.focusAfter(f)->Focused()) << c.name;
        EXPECT_EQ(f.goClicks, c.goClicks) << c.name;
        EXPECT_EQ(f.start->Text(), c.startText) << c.name;
    }
}

TEST_F(AcceleratorsTest, ACheckBoxAcceleratorFocusesAndToggles) {
    TAccelForm f;
    f.start->SetFocus();
    QApplication::processEvents();
    TypeIntoFocus(Qt::Key_K, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(f.check->Focused());
    EXPECT_TRUE(f.check->Checked());
    // The focus has moved, so this key goes to the check box itself, which must answer its own
    // accelerator and toggle back.
    TypeIntoFocus(Qt::Key_K, Qt::AltModifier);
    EXPECT_FALSE(f.check->Checked());
}

TEST_F(AcceleratorsTest, DisabledOrHiddenTargetsTakeNoAccelerator) {
    TAccelForm f;
    f.start->SetFocus();
    QApplication::processEvents();
    f.go->SetEnabled(false);
    // The label stays visible and still has its "&N"; it is the control it points to that cannot
    // take the focus.
    f.name->SetVisible(false);
    TypeIntoFocus(Qt::Key_G, Qt::AltModifier);
    TypeIntoFocus(Qt::Key_N, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(f.goClicks, 0);
    EXPECT_TRUE(f.start->Focused());
}

}  // namespace
