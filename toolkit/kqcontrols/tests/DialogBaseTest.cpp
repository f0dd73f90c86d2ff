// The dialogs' base: its built-in layout and translation at creation, its keys (Enter on OK, a
// memo keeping Enter, a hidden or disabled OK, Esc), the after-show message, help, minimizing
// and the radio buttons that check themselves on focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogsFixture.h"
#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQRadioButton.h"
#include "vcl/ClassRegistry.h"

namespace dialogstest {

// A dialog with a label, a radio button and a memo made by code, counting WM_AFTERSHOW.
class TtstDialog : public TfrmBase {
    Q_OBJECT
public:
    // The dialog is passed as the owner of the three controls, so nothing in this class deletes
    // them. Ownership does not place them on the form; the loop in the body gives each one its
    // parent.
    explicit TtstDialog(TComponent* owner)
        : TfrmBase(owner),
          label(new TKQLabel(this)),
          radio(new TKQRadioButton(this)),
          memo(new TMemo(this)) {
        for (TControl* control : std::initializer_list<TControl*>{label, radio, memo})
            control->SetParent(this);
        radio->SetBounds(10, 10, 120, 20);
        memo->SetBounds(10, 40, 200, 80);
    }
    // Keeps the caption as it stands when this hook runs. The first test compares it with the
    // translated text, which holds only if the translation is applied before InitControls.
    void InitControls() override { captionAtInit = Caption(); }

    TKQLabel* label;
    TKQRadioButton* radio;
    TMemo* memo;
    QString captionAtInit;
    int afterShows = 0;
    // When set, the WM_AFTERSHOW handler itself ends the dialog with mrOk, so a test can run
    // ShowModal without sending any key.
    bool endOnAfterShow = false;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_AFTERSHOW, mfWindow, WMAfterShow)
    END_MESSAGE_MAP(TfrmBase)

private:
    void WMAfterShow(TMessage&) {
        ++afterShows;
        if (endOnAfterShow) SetModalResult(mrOk);
    }
};

namespace {

// Only btnOk gets a text here. btnCancel has no entry, so the tests also see that a control
// missing from the language keeps its built-in caption, "&Cancel".
const std::string kDialogTexts =
    "<frmBase Caption=\"Translated dialog\"><btnOk Caption=\"Fine\"/></frmBase>";

// The dialog has no owner, so the unique_ptr is what deletes it. Select the language before this
// call, because the texts are applied while the dialog is being made.
std::unique_ptr<TtstDialog> MakeDialog() {
    return std::unique_ptr<TtstDialog>(CreateSkinned<TtstDialog>(nullptr));
}

// Makes the form the active window (the offscreen platform activates nothing by itself) and
// focuses the control.
void Focus(TCustomForm* form, TWinControl* control) {
    QApplication::setActiveWindow(form);
    control->SetFocus();
}

// A key pressed where the keyboard focus is (the form itself when the focus is elsewhere).
void Press(TCustomForm* form, Qt::Key key) {
    // With no focus widget, or one in another window, the key goes to the form, so the dialog
    // under test still receives it.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != form) target = form;
    QTest::keyClick(target, key);
}

TEST_F(DialogsTest, ADialogIsLaidOutAndTranslatedWhenItIsMade) {
    UseLanguage("", kDialogTexts);
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Translated dialog"));
    EXPECT_EQ(dialog->captionAtInit, QStringLiteral("Translated dialog"));
    ASSERT_NE(dialog->btnOk, nullptr);
    ASSERT_NE(dialog->btnCancel, nullptr);
    EXPECT_EQ(dialog->btnOk->Caption(), QStringLiteral("Fine"));
    EXPECT_EQ(dialog->btnCancel->Caption(), QStringLiteral("&Cancel"));
    EXPECT_EQ(dialog->ClientWidth(), 492);
    EXPECT_EQ(dialog->ClientHeight(), 267);
    // The button's right edge lies at 491, one pixel short of the client width of 492.
    EXPECT_EQ(dialog->btnCancel->Left() + dialog->btnCancel->Width(), 491);
    EXPECT_EQ(dialog->BorderStyle(), bsSingle);
    EXPECT_EQ(dialog->SkinName(), QStringLiteral("BaseForm"));
    EXPECT_EQ(dialog->MaxButton()->SkinName(), QStringLiteral("SkinForm(7)"));
    EXPECT_EQ(dialog->KeepingSize(), kstClient);
    EXPECT_TRUE(dialog->DoubleBuffered());
    EXPECT_TRUE(dialog->label->Transparent());

    // F1 asks for help and gets none.
    ASSERT_TRUE(dialog->OnHelp);
    // Starts as true, so a handler that leaves the flag alone fails the second check.
    bool callHelp = true;
    EXPECT_FALSE(dialog->OnHelp(HELP_CONTEXT, 0, callHelp));
    EXPECT_FALSE(callHelp);
}

TEST_F(DialogsTest, DialogKeysGiveTheirResults) {
    UseLanguage("", kDialogTexts);
    struct Case {
        std::string name;
        std::function<void(TtstDialog&)> act;
        TModalResult expected;
    };
    // Cases whose key gives no result end the dialog with mrRetry afterwards.
    const auto retry = [](TtstDialog& d) { d.SetModalResult(mrRetry); };
    // The actions run while ShowModal is waiting. A key that must give no result therefore has its
    // mrNone checked inside the action, which then sets mrRetry; without that the modal loop would
    // have nothing to end it.
    const std::vector<Case> cases = {
        {"Enter", [](TtstDialog& d) { Press(&d, Qt::Key_Return); }, mrOk},
        {"Esc", [](TtstDialog& d) { Press(&d, Qt::Key_Escape); }, mrCancel},
        {"Cancel", [](TtstDialog& d) { d.btnCancel->Click(); }, mrCancel},
        {"close button", [](TtstDialog& d) { d.Close(); }, mrCancel},
        {"Enter in a read-only memo",
         [](TtstDialog& d) {
             d.memo->SetReadOnly(true);
             Focus(&d, d.memo);
             Press(&d, Qt::Key_Return);
         },
         mrOk},
        {"Enter in an editable memo",
         [&retry](TtstDialog& d) {
             Focus(&d, d.memo);
             Press(&d, Qt::Key_Return);
             EXPECT_EQ(d.ModalResult(), mrNone);
             // An empty memo has one block, and Enter splits it into two. This shows that the memo
             // used the key, not merely that OK ignored it.
             EXPECT_EQ(d.memo->Editor()->blockCount(), 2);
             retry(d);
         },
         mrRetry},
        {"Enter with OK hidden",
         [&retry](TtstDialog& d) {
             d.btnOk->SetVisible(false);
             Press(&d, Qt::Key_Return);
             EXPECT_EQ(d.ModalResult(), mrNone);
             retry(d);
         },
         mrRetry},
        {"Enter with OK disabled",
         [&retry](TtstDialog& d) {
             d.btnOk->SetEnabled(false);
             Press(&d, Qt::Key_Return);
             EXPECT_EQ(d.ModalResult(), mrNone);
             retry(d);
         },
         mrRetry},
    };
    for (const Case& c : cases) {
        auto dialog = MakeDialog();
        // Queued before ShowModal, which blocks until there is a result. The lambda holds
        // references to c and dialog, and both outlive the modal loop. Each case makes a new
        // dialog, so a hidden button or an earlier result does not carry over.
        Later([&] { c.act(*dialog); });
        EXPECT_EQ(dialog->ShowModal(), c.expected) << c.name;
    }
}

TEST_F(DialogsTest, EscOnAModelessDialogDoesNothing) {
    UseLanguage("", kDialogTexts);
    auto dialog = MakeDialog();
    dialog->Show();
    Press(dialog.get(), Qt::Key_Escape);
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    EXPECT_TRUE(dialog->Visible());
}

TEST_F(DialogsTest, AShownDialogPostsOneAfterShowMessage) {
    UseLanguage("", kDialogTexts);
    auto dialog = MakeDialog();
    dialog->endOnAfterShow = true;
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    // Runs the messages still queued after the dialog has ended. A second posted WM_AFTERSHOW
    // would arrive here and make the count 2.
    Application->ProcessMessages();
    EXPECT_EQ(dialog->afterShows, 1);
}

TEST_F(DialogsTest, MinimizingADialogMinimizesTheApplication) {
    UseLanguage("", kDialogTexts);
    // This form receives no command itself; its window state shows whether minimizing the dialog
    // reached the other windows. Being declared before the dialog, it is also destroyed after it.
    TForm other(nullptr);
    other.SetBounds(10, 10, 200, 100);
    other.Show();
    auto dialog = MakeDialog();
    dialog->Show();
    SendMessage(dialog->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(other.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(dialog->windowState() & Qt::WindowMinimized);
}

TEST_F(DialogsTest, ARadioButtonChecksItselfWhenItGetsTheFocus) {
    UseLanguage("", kDialogTexts);
    auto dialog = MakeDialog();
    // The handler is tested for presence and then called directly, so the test needs neither a
    // shown window nor a real focus change.
    ASSERT_TRUE(dialog->radio->OnEnter);
    EXPECT_FALSE(dialog->radio->Checked());
    dialog->radio->OnEnter(dialog->radio);
    EXPECT_TRUE(dialog->radio->Checked());
}

}  // namespace
}  // namespace dialogstest

#include "DialogBaseTest.moc"

namespace dialogstest {

// Form files of every window name the toolkit's classes; one call makes each of them known.
TEST(ControlClassesTest, OneCallMakesEveryToolkitClassKnownToFormFiles) {
    RegisterControlClasses();
    for (const char* name :
         {"TSkinFrame", "TKQButton", "TKQCheckBox", "TKQRadioButton", "TKQSkinButton",
          "TAssociateSkinButton", "TKQPanel", "TKQGroupBox", "TKQLabel", "TKQSkinImage", "TKQImage",
          "TSkinImageList", "TPanel", "TMemo"}) {
        EXPECT_NE(GetClass(QString::fromLatin1(name)), nullptr) << name;
    }
}

}  // namespace dialogstest
