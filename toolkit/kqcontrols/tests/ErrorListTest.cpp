// The error-list dialog: its built-in layout, the numbered and trimmed text, the heading widening
// the dialog and pushing the memo down, the support link by its provider, and the answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogsFixture.h"
#include "kqcontrols/KQErrorInfo.h"

namespace dialogstest {
namespace {

// Exercises the error-list dialog along two paths. Filled builds a dialog and initialises it
// without showing it, so layout, heading and memo can be read straight away, while Answered goes
// through ShowErrorList and returns what it returned for a scripted click, key or close. Both take
// the heading by key from the strings that UseLanguage installed, so each test that opens a dialog
// calls UseLanguage first.
class ErrorListTest : public DialogsTest {
protected:
    // The provider is set through a free function and outlives any one dialog, so it is cleared
    // after each test; otherwise the link of a later test would depend on the order of the tests.
    ~ErrorListTest() override { SetSupportPageProvider({}); }

    static std::unique_ptr<TfrmErrorInfo> Filled(const QStringList& texts,
                                                 const QString& key = QStringLiteral("INF_List")) {
        std::unique_ptr<TfrmErrorInfo> dialog(CreateSkinned<TfrmErrorInfo>(nullptr));
        // Texts and CaptionKey have to be in place before InitDialog, since the callers read the
        // finished heading and memo as soon as this returns.
        dialog->Texts = texts;
        dialog->CaptionKey = key;
        dialog->InitDialog();
        return dialog;
    }

    // Shows the list with `answer` acting on the dialog once it is up; `shown` sees it first.
    static bool Answered(const QStringList& texts,
                         const std::function<void(TfrmErrorInfo&)>& answer,
                         const std::function<void(TfrmErrorInfo&)>& shown = {}) {
        // Queued before ShowErrorList because that call returns only once the dialog has been
        // answered. The callbacks are captured by copy, and a failed ASSERT leaves just this
        // lambda.
        Later([=] {
            TfrmErrorInfo* dialog = ShowingForm<TfrmErrorInfo>();
            ASSERT_NE(dialog, nullptr);
            if (shown) shown(*dialog);
            answer(*dialog);
        });
        return ShowErrorList(texts, QStringLiteral("INF_List"));
    }
};

const std::string kStrings =
    "<INF_List>These files failed:</INF_List>"
    "<INF_Long>" +
    std::string(120, 'W') + "</INF_Long>";

TEST_F(ErrorListTest, TheBuiltInLayoutShowsCloseAndAReadOnlyMemo) {
    UseLanguage(kStrings, "");
    auto dialog = Filled({QStringLiteral("a.jpg")});
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Errors Information"));
    EXPECT_EQ(dialog->ClientWidth(), 487);
    EXPECT_EQ(dialog->ClientHeight(), 315);
    EXPECT_EQ(dialog->btnOk->Caption(), QStringLiteral("Close"));
    EXPECT_EQ(dialog->btnOk->Left(), 411);
    EXPECT_EQ(dialog->btnOk->Top(), 289);
    EXPECT_FALSE(dialog->btnCancel->Visible());
    EXPECT_EQ(dialog->lblURL->Caption(), QStringLiteral("Tutorial & FAQ"));
    EXPECT_EQ(dialog->lblErrorInfo->Caption(), QStringLiteral("These files failed:"));
    EXPECT_TRUE(dialog->meoErrorInfo->ReadOnly());
    EXPECT_EQ(dialog->meoErrorInfo->ScrollBars(), ssVertical);
    // The memo starts 6 below the heading and keeps its bottom.
    const TKQLabel& label = *dialog->lblErrorInfo;
    EXPECT_EQ(dialog->meoErrorInfo->Top(), label.Top() + label.Height() + 6);
    // The bottom edge stays at 278 while the top follows the heading: with a heading ending at 30,
    // the memo would start at 36 and be 242 high.
    EXPECT_EQ(dialog->meoErrorInfo->Top() + dialog->meoErrorInfo->Height(), 27 + 251);
}

TEST_F(ErrorListTest, AWideHeadingWidensTheDialog) {
    UseLanguage(kStrings, "");
    auto dialog = Filled({}, QStringLiteral("INF_Long"));
    const int labelWidth = dialog->lblErrorInfo->Width();
    // Guards the next check: the heading must need more than the built-in 487, so a label of at
    // least 470, or nothing would have to widen.
    ASSERT_GT(labelWidth + 18, 487);
    EXPECT_EQ(dialog->ClientWidth(), labelWidth + 18);
    EXPECT_EQ(dialog->btnOk->Left() + dialog->btnOk->Width(), dialog->ClientWidth() - 1);
}

TEST_F(ErrorListTest, TextsAreNumberedOnePerLineAndTheWholeIsTrimmed) {
    struct Case {
        QStringList texts;
        QString expected;
    };
    // Trimming applies to the joined text, not to each entry. The blanks around "a.jpg" survive
    // between its number and the line break, the tail of the last entry goes, and an empty entry
    // still uses up a number.
    const std::vector<Case> cases = {
        {{}, QString()},
        {{QStringLiteral("a.jpg")}, QStringLiteral("1. a.jpg")},
        {{QStringLiteral("  a.jpg "), QStringLiteral("b.mp4\r\n\t ")},
         QStringLiteral("1.   a.jpg \r\n2. b.mp4")},
        {{QStringLiteral("a"), QString(), QStringLiteral("c")},
         QStringLiteral("1. a\r\n2. \r\n3. c")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberedErrorText(c.texts), c.expected) << c.texts.join(u'|').toStdString();
    }

    UseLanguage(kStrings, "");
    QStringList texts;
    for (int i = 1; i <= 12; ++i) texts << QStringLiteral("clip%1.mp4 ").arg(i);
    auto dialog = Filled(texts);
    TStrings& lines = *dialog->meoErrorInfo->Lines();
    ASSERT_EQ(lines.Count(), 12);
    EXPECT_EQ(lines.Get(0), QStringLiteral("1. clip1.mp4 "));
    EXPECT_EQ(lines.Get(11), QStringLiteral("12. clip12.mp4"));
}

TEST_F(ErrorListTest, AnEmptyListShowsAnEmptyMemoAndCloseAnswersTrue) {
    UseLanguage(kStrings, "");
    // Starts false so that the test fails if the callback never runs.
    bool empty = false;
    EXPECT_TRUE(Answered(
        {}, [](TfrmErrorInfo& d) { d.btnOk->Click(); },
        [&](TfrmErrorInfo& d) { empty = d.meoErrorInfo->Text().isEmpty(); }));
    EXPECT_TRUE(empty);
}

TEST_F(ErrorListTest, EscCancelAndTheWindowsCloseAnswerFalse) {
    UseLanguage(kStrings, "");
    const std::vector<std::pair<std::string, std::function<void(TfrmErrorInfo&)>>> answers = {
        {"Esc",
         [](TfrmErrorInfo& d) {
             // Esc goes to the focused widget, as a real key press would, unless the focus is
             // missing or in another window; then the dialog itself gets it.
             QWidget* target = QApplication::focusWidget();
             if (!target || target->window() != &d) target = &d;
             QTest::keyClick(target, Qt::Key_Escape);
         }},
        {"Cancel", [](TfrmErrorInfo& d) { d.btnCancel->Click(); }},
        {"window close", [](TfrmErrorInfo& d) { d.Close(); }},
    };
    for (const auto& [name, answer] : answers)
        EXPECT_FALSE(Answered({QStringLiteral("a.jpg")}, answer)) << name;
}

TEST_F(ErrorListTest, TheLinkShowsOnlyWithASupportPageAddress) {
    UseLanguage(kStrings, "");
    struct Case {
        std::string name;
        std::function<QString()> provider;
        bool visible;
    };
    const QString address = QStringLiteral("https://support.example.com/faq");
    const std::vector<Case> cases = {
        {"no provider", {}, false},
        {"empty address", [] { return QString(); }, false},
        {"address", [address] { return address; }, true},
    };
    for (const Case& c : cases) {
        // Set before the dialog is built, so each case starts with a fresh dialog; an empty
        // function stands for no provider.
        SetSupportPageProvider(c.provider);
        auto dialog = Filled({QStringLiteral("a.jpg")});
        EXPECT_EQ(dialog->lblURL->Visible(), c.visible) << c.name;
        if (c.visible) {
            EXPECT_EQ(dialog->lblURL->HyperLink(), address);
        }
    }
}

}  // namespace
}  // namespace dialogstest
