// The burner's questions in the program's message box: the key's text in the current language,
// the buttons and icon as the box's flags, the box's answer as the question's, and the owner: the
// burner's window, else the active window over a modal one, else the main window.
#include <QPointer>
#include <memory>
#include <vector>

#include "AppFixture.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "shell/BurnerPrompt.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"

namespace {

// Checks how the burner's questions become message boxes, with a recording function standing where
// the box would be. Each question appends its owner window, text and flags to one list and returns
// the preset answer, so a test sets the answer first, asks, and then reads the record. The owner
// tests change which windows exist between questions. The last test replaces the recording prompt
// with the program's own binding and answers the message box through a queue.
struct TAsked {
    HWND owner = nullptr;
    QString text;
    UINT flags = 0;
};

class BurnerPromptTest : public vcltest::AppTest {
protected:
    BurnerPromptTest() {
        LoadLanguages(QStringLiteral(LANGUAGE_FOLDER "/*.xml"));
        SelectLanguage(QStringLiteral("DEU"));
        // The function reads the answer when it is called, so a test can change it between
        // questions without binding again.
        burner.Prompt =
            MessageBoxPrompt(burner, [this](HWND owner, const QString& text, UINT flags) {
                asked.push_back({owner, text, flags});
                return answer;
            });
    }
    ~BurnerPromptTest() override { LoadLanguages(QString()); }

    TBurnPromptAnswer Ask(TBurnPromptButtons buttons = TBurnPromptButtons::RetryCancel,
                          TBurnPromptIcon icon = TBurnPromptIcon::Exclamation) {
        return burner.Prompt(QStringLiteral("INF_NoDisc"), buttons, icon);
    }
    TForm* MainForm() {
        TForm* form = nullptr;
        Application->CreateForm(form);
        return form;
    }

    TJQBurner burner{TDiscoraFunctions{}};
    std::vector<TAsked> asked;
    int answer = IDCANCEL;
};

TEST_F(BurnerPromptTest, TheKeyIsShownInTheCurrentLanguageAndAKeyWithoutTextAsItself) {
    Ask();
    burner.Prompt(QStringLiteral("INF_NotAKey"), TBurnPromptButtons::RetryCancel,
                  TBurnPromptIcon::Exclamation);
    // Fatal, because the lines below index both records.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("Im Laufwerk")))
        << asked[0].text.toStdString();
    EXPECT_EQ(asked[0].text, GetLangText(QStringLiteral("INF_NoDisc")));
    EXPECT_EQ(asked[1].text, QStringLiteral("INF_NotAKey"));
}

TEST_F(BurnerPromptTest, ButtonsAndIconBecomeTheBoxFlagsAndTheBoxAnswersTheQuestion) {
    using B = TBurnPromptButtons;
    using I = TBurnPromptIcon;
    using A = TBurnPromptAnswer;
    // The flags are written as numbers, so the Win32 values themselves are pinned: 5 | 48 is
    // MB_RETRYCANCEL with MB_ICONEXCLAMATION, 53 in all. A box result that is not among the
    // buttons counts as declining: IDOK gives Cancel under RetryCancel, and IDCANCEL gives No
    // under YesNo.
    const struct {
        B buttons;
        I icon;
        int result;
        UINT flags;
        A answer;
    } cases[] = {
        {B::RetryCancel, I::Exclamation, IDRETRY, 5 | 48, A::Retry},
        {B::RetryCancel, I::Exclamation, IDCANCEL, 5 | 48, A::Cancel},
        {B::RetryCancel, I::Information, IDRETRY, 5 | 64, A::Retry},
        {B::RetryCancel, I::Information, IDOK, 5 | 64, A::Cancel},
        {B::YesNo, I::Question, IDYES, 4 | 32, A::Yes},
        {B::YesNo, I::Question, IDNO, 4 | 32, A::No},
        {B::YesNo, I::Question, IDCANCEL, 4 | 32, A::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // The prompt only appends, so without this the count below would include the earlier
        // cases.
        asked.clear();
        answer = c.result;
        EXPECT_EQ(Ask(c.buttons, c.icon), c.answer);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].flags, c.flags);
    }
}

TEST_F(BurnerPromptTest, TheBurnersWindowOwnsTheBoxWhileItIsAWindowElseTheMainWindow) {
    TForm* mainForm = MainForm();
    auto progress = std::make_unique<TForm>(nullptr);
    burner.OwnerWindow = progress->Handle();
    Ask();
    // The form goes but its handle stays in the burner, so the next question meets a handle that
    // is not null and yet no longer a window.
    progress.reset();
    Ask();
    burner.OwnerWindow = nullptr;
    Ask();
    ASSERT_EQ(asked.size(), 3u);
    // The progress form is already destroyed here, so its handle cannot be compared; the first
    // owner is only shown to be neither null nor the main window.
    EXPECT_NE(asked[0].owner, mainForm->Handle());
    EXPECT_NE(asked[0].owner, nullptr);
    EXPECT_EQ(asked[1].owner, mainForm->Handle());
    EXPECT_EQ(asked[2].owner, mainForm->Handle());
}

TEST_F(BurnerPromptTest, WhileAModalWindowIsUpTheActiveWindowOwnsTheBox) {
    TForm* mainForm = MainForm();
    mainForm->Show();
    QPointer<TForm> dialog = new TForm(Application);
    HWND active = nullptr;
    // Queued before ShowModal, which does not return until a modal result is set; the question has
    // to be asked from inside the modal loop.
    Later([&] {
        RunUntil([&] { return GetActiveWindow() == dialog->Handle(); });
        active = GetActiveWindow();
        Ask();
        // Ends ShowModal below; without it the test would stay in the modal loop.
        dialog->SetModalResult(mrCancel);
    });
    dialog->ShowModal();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(active, dialog->Handle());
    EXPECT_EQ(asked[0].owner, dialog->Handle());
}

TEST_F(BurnerPromptTest, TheProgramsBindingAsksThroughTheSkinnedMessageBox) {
    BindBurnerPrompt(burner);
    // The answer must wait in the queue before the question is asked, as the prompt returns only
    // once its box is answered.
    QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(burner.Prompt(QStringLiteral("INF_DiscHasDataAfter"), TBurnPromptButtons::YesNo,
                            TBurnPromptIcon::Question),
              TBurnPromptAnswer::Yes);
    ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
    EXPECT_EQ(AnsweredMessageBoxes()[0].Text, GetLangText(QStringLiteral("INF_DiscHasDataAfter")));
    EXPECT_EQ(AnsweredMessageBoxes()[0].Flags, UINT(MB_YESNO | MB_ICONQUESTION));
    ClearMessageBoxAnswers();
}

}  // namespace
