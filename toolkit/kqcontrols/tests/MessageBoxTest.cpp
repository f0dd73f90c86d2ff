// The message box: the flag word's buttons, captions and results, its keys, the close button,
// the "do not show again" box, its smallest width, the cutting of words too long for half the
// screen (also around a surrogate pair), the link line, the caption and the answers queued for
// the next boxes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogsFixture.h"
#include "kqcontrols/KQMessageBox.h"

namespace dialogstest {
namespace {

using TAnswer = std::function<void(TfrmMsgBox&)>;

// Sends the key to the widget that has the focus, as a real keyboard would, so Enter reaches the
// focused button. With no focus widget, or one in another window, the key goes to the box itself.
void Press(TfrmMsgBox& box, Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != &box) target = &box;
    QTest::keyClick(target, key);
}

// Runs `show` with `answer` acting on the box once it is up.
int Answered(const std::function<int()>& show, const TAnswer& answer) {
    // The timer has to be queued before show() is called, because show() returns only once the box
    // is answered. The zero timeout fires inside the box's own event loop, so the answer must end
    // the box or the call does not come back.
    QTimer::singleShot(0, [answer] {
        TfrmMsgBox* box = ShowingForm<TfrmMsgBox>();
        ASSERT_NE(box, nullptr);
        answer(*box);
    });
    return show();
}

// The visible buttons and their captions, as "Yes|No|Cancel".
std::string Buttons(TfrmMsgBox& box) {
    std::string text;
    for (TKQButton* button : {box.btnA, box.btnB, box.btnC}) {
        // Hidden buttons leave no empty place: with btnC hidden, a Yes and No box gives "Yes|No"
        // without a trailing bar.
        if (!button->Visible()) continue;
        if (!text.empty()) text += '|';
        text += button->Caption().toStdString();
    }
    return text;
}

// Runs each row of the table through a real box and compares both the captions seen while it was
// up and the code it returned.
TEST_F(DialogsTest, TheFlagWordChoosesButtonsAndResults) {
    UseShippedLanguage();
    const TAnswer enter = [](TfrmMsgBox& b) { Press(b, Qt::Key_Return); };
    const TAnswer esc = [](TfrmMsgBox& b) { Press(b, Qt::Key_Escape); };
    const TAnswer close = [](TfrmMsgBox& b) { b.Close(); };
    const TAnswer a = [](TfrmMsgBox& b) { b.btnA->Click(); };
    const TAnswer b = [](TfrmMsgBox& b) { b.btnB->Click(); };
    const TAnswer c = [](TfrmMsgBox& b) { b.btnC->Click(); };
    struct Case {
        UINT flags;
        std::string answerName;
        TAnswer answer;
        std::string buttons;
        int expected;
    };
    // The rows tell dismissing from choosing: Esc and Close on a lone OK give IDCANCEL, while on a
    // Yes|No pair they give IDNO, since that box has no Cancel. The MB_DEFBUTTON rows move what
    // Enter picks, so MB_YESNO with MB_DEFBUTTON2 ends in IDNO.
    const std::vector<Case> cases = {
        {MB_OK, "Enter", enter, "OK", IDOK},
        {MB_OK, "Esc", esc, "OK", IDCANCEL},
        {MB_OK, "Close", close, "OK", IDCANCEL},
        {MB_OKCANCEL, "A", a, "OK|Cancel", IDOK},
        {MB_OKCANCEL, "B", b, "OK|Cancel", IDCANCEL},
        {MB_OKCANCEL, "Esc", esc, "OK|Cancel", IDCANCEL},
        {35, "Esc", esc, "Yes|No|Cancel", IDCANCEL},
        {35, "Enter", enter, "Yes|No|Cancel", IDYES},
        {35, "B", b, "Yes|No|Cancel", IDNO},
        {35, "C", c, "Yes|No|Cancel", IDCANCEL},
        {36, "Close", close, "Yes|No", IDNO},
        {36, "Esc", esc, "Yes|No", IDNO},
        {36, "A", a, "Yes|No", IDYES},
        {MB_YESNO | MB_DEFBUTTON2, "Enter", enter, "Yes|No", IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, "Enter", enter, "Yes|No|Cancel", IDCANCEL},
        {53, "A", a, "Retry|Cancel", IDRETRY},
        {53, "B", b, "Retry|Cancel", IDCANCEL},
        {6, "B", b, "Yes|No", IDNO},
    };
    for (const Case& k : cases) {
        // Labels a failure with the row, for example "35 Esc".
        const std::string name = std::to_string(k.flags) + " " + k.answerName;
        std::string buttons;
        const int result = Answered(
            [&k] { return ShowMessageBox(nullptr, QStringLiteral("Text"), "Title", k.flags); },
            [&](TfrmMsgBox& box) {
                // The captions are read before the answer runs, because the answer ends the box.
                buttons = Buttons(box);
                k.answer(box);
            });
        // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
        EXPECT_EQ(result, k.expected) << name;
        EXPECT_EQ(buttons, k.buttons) << name;
    }
}

TEST_F(DialogsTest, EnterClicksTheFocusedButtonAndTheDefaultHasTheFocusAtFirst) {
    UseShippedLanguage();
    TKQButton* focused = nullptr;
    const int result =
        Answered([] { return ShowMessageBox(nullptr, "Text", "Title", MB_YESNO | MB_DEFBUTTON2); },
                 [&focused](TfrmMsgBox& box) {
                     // The cast gives null when the active control is not a TKQButton, and the
                     // comparison with btnB then fails.
                     focused = dynamic_cast<TKQButton*>(box.ActiveControl());
                     EXPECT_EQ(focused, box.btnB);
                     // Moving the focus away from the default separates the two rules: Enter now
                     // has to give IDYES although the flags still name the second button as
                     // default.
                     box.SetActiveControl(box.btnA);
                     Press(box, Qt::Key_Return);
                 });
    EXPECT_EQ(result, IDYES);
    // The pointer is only compared here, not followed, as the box has already ended. It is still
    // null if the answer did not run.
    EXPECT_NE(focused, nullptr);
}

// The box shows unticked: only a user who ticks it and answers Yes stops the question.
TEST_F(DialogsTest, NoShowHoldsOnlyForABoxTheUserTickedAndAnOkOrYes) {
    UseShippedLanguage();
    struct Case {
        std::string name;
        bool tick;
        bool yes;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"ticked, Yes", true, true, true},
        {"ticked, No", true, false, false},
        {"left unticked, Yes", false, true, false},
    };
    for (const Case& c : cases) {
        // Starts at the opposite of the expected value, so the call has to write the flag to pass.
        // In the rows expecting false it goes in as true, which also shows that the incoming value
        // does not tick the box.
        bool noShow = !c.expected;
        // This and shownTicked start at the failing values, so an answer that did not run cannot
        // pass for a good one.
        bool shownVisible = false;
        bool shownTicked = true;
        Answered(
            [&noShow] { return ShowMessageBoxNoShow(nullptr, "Text", "Title", MB_YESNO, noShow); },
            [&](TfrmMsgBox& box) {
                shownVisible = box.cbNoShow->Visible();
                shownTicked = box.cbNoShow->Checked();
                // Ticking comes first because the click on the next line ends the box.
                if (c.tick) box.cbNoShow->SetChecked(true);
                (c.yes ? box.btnA : box.btnB)->Click();
            });
        EXPECT_TRUE(shownVisible) << c.name;
        EXPECT_FALSE(shownTicked) << c.name;
        EXPECT_EQ(noShow, c.expected) << c.name;
    }
}

TEST_F(DialogsTest, ATinyMessageGivesTheSmallestBoxInTheMiddleOfTheScreen) {
    UseShippedLanguage();
    Application->SetTitle(QStringLiteral("Quellary test"));
    // The owner's place does not move the box, nor does a stale owner.
    TForm owner(nullptr);
    // Puts the owner in the top left corner, so a box centred on its owner would land visibly away
    // from the middle of the screen.
    owner.SetBounds(0, 0, 200, 100);
    owner.Show();
    auto gone = std::make_unique<TForm>(nullptr);
    // Keeps the handle value past the form's destruction, giving a handle that no longer names a
    // living window.
    const HWND stale = gone->Handle();
    gone.reset();
    for (const HWND ownerWindow : {owner.Handle(), stale}) {
        TRect bounds{0, 0, 0, 0};
        int clientWidth = 0;
        int clientHeight = 0;
        QString caption;
        Answered([ownerWindow] { return ShowAppMessageBox(ownerWindow, "x", MB_OK); },
                 [&](TfrmMsgBox& box) {
                     bounds = box.BoundsRect();
                     clientWidth = box.ClientWidth();
                     clientHeight = box.ClientHeight();
                     caption = box.Caption();
                     box.btnA->Click();
                 });
        // A one-letter text needs less room than the minimum, so the client width must be exactly
        // that minimum.
        EXPECT_EQ(clientWidth, kMessageBoxMinWidth);
        EXPECT_GE(clientHeight, 12 + 32 + 45);
        EXPECT_EQ(caption, QStringLiteral("Quellary test"));
        const TRect work = Screen->WorkAreaRect();
        const int width = bounds.right - bounds.left;
        const int height = bounds.bottom - bounds.top;
        // The box is centred in the work area, not the whole screen: a box 300 wide in a work area
        // from 0 to 1000 starts at 0 + (1000 - 300) / 2 = 350.
        EXPECT_EQ(bounds.left, work.left + (work.right - work.left - width) / 2);
        EXPECT_EQ(bounds.top, work.top + (work.bottom - work.top - height) / 2);
    }
}

TEST_F(DialogsTest, AWordTooLongForHalfTheScreenIsShownInPieces) {
    UseShippedLanguage();
    // One long word with a surrogate pair (U+1F600) in it.
    QString word = QString(400, u'W');
    // The pair takes two code units, at indexes 57 and 58, so the word is 402 units long and a cut
    // at 58 would split the pair.
    word.insert(57, QString::fromUtf16(u"\U0001F600"));
    QStringList lines;
    int labelWidth = 0;
    int clientWidth = 0;
    Answered([&word] { return ShowMessageBox(nullptr, word, "Title", MB_OK); },
             [&](TfrmMsgBox& box) {
                 // The box puts line breaks between the pieces. Empty parts are skipped, so each
                 // line has a first and a last character for the surrogate checks below.
                 lines = box.lblText->Caption().split(u'\n', Qt::SkipEmptyParts);
                 labelWidth = box.lblText->Width();
                 clientWidth = box.ClientWidth();
                 box.btnA->Click();
             });
    const int half = Screen->Width() / 2;
    ASSERT_GT(lines.size(), 1);
    // Joined without a separator the pieces must give the word back, so cutting neither drops nor
    // adds a character.
    EXPECT_EQ(lines.join(QString()), word);
    EXPECT_LE(labelWidth, half);
    // The client width follows the label: 64 pixels before it and 12 after it, so a label 500 wide
    // gives 576.
    EXPECT_EQ(clientWidth, 64 + labelWidth + 12);
    for (const QString& line : lines) {
        EXPECT_FALSE(line.front().isLowSurrogate());
        EXPECT_FALSE(line.back().isHighSurrogate());
    }
}

TEST_F(DialogsTest, PiecesAreTheLargestLengthThatFitsAndKeepSurrogatePairs) {
    // Every unit measures 10 pixels.
    const auto measure = [](const QString& text) { return int(text.size()) * 10; };
    const QString pair = QString::fromUtf16(u"\U0001F600");
    struct Case {
        QString text;
        int limit;
        QStringList expected;
    };
    // A limit of 35 holds three units, so "abcdefg" becomes "abc", "def", "g". When not even one
    // character fits, as with limit 5, a piece still takes one whole character, and a pair stays
    // together although its 20 pixels exceed the limit. An empty text gives no pieces at all, not
    // one empty piece.
    const std::vector<Case> cases = {
        {"abcdefg", 35, {"abc", "def", "g"}},
        {"abcdef", 30, {"abc", "def"}},
        {"abc", 5, {"a", "b", "c"}},
        {"a" + pair + "bc", 15, {"a", pair, "b", "c"}},
        {pair + "a", 5, {pair, "a"}},
        {"ab" + pair + "cd", 45, {"ab" + pair, "cd"}},
        {"abc" + pair + "de", 35, {"abc", pair + "d", "e"}},
        {"ab" + pair + "cdef", 25, {"ab", pair, "cd", "ef"}},
        {"", 30, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutIntoPieces(c.text, c.limit, measure), c.expected) << c.text.toStdString();
    }
}

TEST_F(DialogsTest, TheLinkLineShowsBelowTheText) {
    UseShippedLanguage();
    bool visible = false;
    QString link;
    QString caption;
    int gap = 0;
    Answered(
        [] {
            return ShowMessageBoxLink(nullptr, "Text", "Title", "https://example.org/help",
                                      "Help page", MB_OK);
        },
        [&](TfrmMsgBox& box) {
            visible = box.lblURL->Visible();
            link = box.lblURL->HyperLink();
            caption = box.lblURL->Caption();
            // Measured from the bottom edge of the text label to the top of the link, so it does
            // not depend on the text's height.
            gap = box.lblURL->Top() - (box.lblText->Top() + box.lblText->Height());
            box.btnA->Click();
        });
    EXPECT_TRUE(visible);
    EXPECT_EQ(link, QStringLiteral("https://example.org/help"));
    EXPECT_EQ(caption, QStringLiteral("Help page"));
    EXPECT_EQ(gap, 6);
}

TEST_F(DialogsTest, TheSystemMenuOffersOnlyMoveAndClose) {
    UseShippedLanguage();
    std::vector<WPARAM> commands;
    Answered([] { return ShowMessageBox(nullptr, "Text", "Title", MB_OK); },
             [&commands](TfrmMsgBox& box) {
                 box.ShowSystemMenu(box.mapToGlobal(QPoint(12, 26)));
                 // Without a menu the list stays empty and the comparison at the end fails,
                 // instead of a null pointer being followed.
                 if (QMenu* menu = box.SystemMenu()) {
                     // Every action is recorded in menu order, so an extra entry or a swapped pair
                     // fails as well as a missing one.
                     for (QAction* action : menu->actions())
                         commands.push_back(WPARAM(action->data().toULongLong()));
                     menu->close();
                 }
                 box.btnA->Click();
             });
    EXPECT_EQ(commands, (std::vector<WPARAM>{SC_MOVE, SC_CLOSE}));
}

TEST_F(DialogsTest, TheIconFollowsTheIconBits) {
    EXPECT_EQ(MessageBoxIconFile(MB_ICONERROR), QStringLiteral("Skin/Default/Error.png"));
    // The button bits must not disturb the choice of icon.
    EXPECT_EQ(MessageBoxIconFile(MB_ICONQUESTION | MB_YESNO),
              QStringLiteral("Skin/Default/Question.png"));
    EXPECT_EQ(MessageBoxIconFile(MB_ICONWARNING), QStringLiteral("Skin/Default/Warning.png"));
    EXPECT_EQ(MessageBoxIconFile(MB_ICONINFORMATION),
              QStringLiteral("Skin/Default/Information.png"));
    // With no icon bits set, the information picture is the fallback.
    EXPECT_EQ(MessageBoxIconFile(MB_OK), QStringLiteral("Skin/Default/Information.png"));
}

TEST_F(DialogsTest, QueuedAnswersAreTakenInOrderWithoutShowingAndRecorded) {
    UseShippedLanguage();
    // The queue and the record outlive a single call, so leftovers from earlier boxes would upset
    // the order and the count checked below.
    ClearMessageBoxAnswers();
    QueueMessageBoxAnswer(IDNO);
    QueueMessageBoxAnswer(IDOK);
    QueueMessageBoxAnswer(IDCANCEL);
    // A box that shows although an answer is queued is closed here and counted.
    bool shown = false;
    Later([&shown] {
        if (TfrmMsgBox* box = ShowingForm<TfrmMsgBox>()) {
            shown = true;
            box->btnA->Click();
        }
    });
    // The queued code comes back as it is, and the first one queued is the first one used.
    EXPECT_EQ(ShowMessageBox(nullptr, "Save?", "Title", MB_YESNOCANCEL), IDNO);
    // Set to true before each call, so that false afterwards proves the call wrote it, even when
    // the answer is IDOK.
    bool noShow = true;
    EXPECT_EQ(ShowMessageBoxNoShow(nullptr, "Tip", "Title", MB_OK, noShow), IDOK);
    EXPECT_FALSE(noShow) << "a queued answer leaves the box as it shows, unticked";
    noShow = true;
    EXPECT_EQ(ShowMessageBoxNoShow(nullptr, "Tip 2", "Title", MB_OKCANCEL, noShow), IDCANCEL);
    EXPECT_FALSE(noShow);
    // ASSERT, because the lines below index into the list and need all three entries.
    ASSERT_EQ(AnsweredMessageBoxes().size(), 3);
    const TAnsweredMessageBox& first = AnsweredMessageBoxes().front();
    EXPECT_EQ(first.Text, "Save?");
    EXPECT_EQ(first.Caption, "Title");
    EXPECT_EQ(first.Flags, MB_YESNOCANCEL);
    EXPECT_EQ(first.Result, IDNO);
    EXPECT_EQ(AnsweredMessageBoxes()[2].Text, "Tip 2");
    // Lets the callback queued above run now, while no box should be up. Left pending, it could
    // fire during the next box, which is meant to show, and click it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);

    // Once the queue is empty the box shows again and is not recorded.
    EXPECT_EQ(Answered([] { return ShowMessageBox(nullptr, "Shown", "Title", MB_YESNO); },
                       [&shown](TfrmMsgBox& box) {
                           shown = true;
                           box.btnA->Click();
                       }),
              IDYES);
    EXPECT_TRUE(shown);
    // Still three: the box answered by a click added no entry.
    EXPECT_EQ(AnsweredMessageBoxes().size(), 3);
    // Clearing empties the record as well as the queue, so nothing is carried into later tests.
    ClearMessageBoxAnswers();
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
}

}  // namespace
}  // namespace dialogstest
