// The caption text editor over the make page: its photos' captions have three titles here. It
// opens through the page's caption button, shows a line per title, writes each change into its
// title, empties a line by its button, hides on OK, Enter and Esc, is freed after it loses the
// activation, and goes when the storyboard is rebuilt under it.
#include "MakePageFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "core/KQClip.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQSkinEngine.h"
#include "make/EditTextForm.h"
#include "vcl/Application.h"

namespace maketest {
namespace {

constexpr int kLimit = 50;

class EditTextTest : public MakePageTest {
protected:
    // The caption every new photo gets shows three titles.
    void AdjustResources(const QString& folder) override {
        QFile file(folder + QStringLiteral("/Caption/CaptionResource.xml"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray xml = file.readAll();
        file.close();
        const qsizetype start = xml.indexOf("<MoxTitleItem>");
        const qsizetype end =
            xml.indexOf("</MoxTitleItem>", start) + qsizetype(strlen("</MoxTitleItem>"));
        ASSERT_GT(start, 0);
        const QByteArray title = xml.mid(start, end - start);
        xml.insert(end, title + title);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml);
    }

    void SetUp() override {
        MakePageTest::SetUp();
        OpenProject({Photo(QStringLiteral("a.png"))});
        cell = int(CellFiles().indexOf(Scratch(QStringLiteral("a.png"))));
        ASSERT_GT(cell, 0);
        clip = Board()->Clips(cell)->Clip;
        TCaptionClip* caption = clip->CaptionPart();
        ASSERT_TRUE(caption);
        ASSERT_EQ(caption->GetTitleCount(), 3);
        const QStringList texts{"Sunrise", "Over the hills", ""};
        for (int i = 0; i < 3; ++i) caption->GetTitle(i)->SetText(texts[i]);
        page->Editors.ShowTextEditor = [this](TfraPlayer* player, TKQClip* target,
                                              TQuelBoard* board, int limit, int x, int y) {
            shownAt = QPoint(x, y);
            ShowTextEditor(player, target, board, limit, x, y);
        };
    }

    // Opens the editor by the cell's caption button, as a click on it does.
    TfrmEditText* Open() {
        page->QuelBoardItemBtnClk(Board(), Board()->Clips(cell), 1);
        TfrmEditText* found = nullptr;
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (auto* form = qobject_cast<TfrmEditText*>(Screen->Forms(i))) found = form;
        return found;
    }
    QString Title(int index) const { return clip->CaptionPart()->GetTitle(index)->GetText(); }
    static QString Count(int length) {
        return QStringLiteral("%1 / %2 characters").arg(length).arg(kLimit);
    }

    int cell = -1;
    TKQClip* clip = nullptr;
    QPoint shownAt;
};

TEST_F(EditTextTest, ThreeTitlesShowThreeLinesInABalloonAboveTheCell) {
    QPointer<TfrmEditText> editor = Open();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->Visible());
    EXPECT_EQ(editor->Owner(), Application);
    EXPECT_EQ(editor->Height(), 125);
    ASSERT_EQ(editor->LineCount(), 3);
    const QStringList labels{"Text 1:", "Text 2:", "Text 3:"};
    const QStringList texts{"Sunrise", "Over the hills", ""};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(editor->LineLabel(i)->Caption(), labels[i]);
        TKQButtonEdit* line = editor->Line(i);
        EXPECT_EQ(line->Text(), texts[i]);
        EXPECT_EQ(line->Tag(), i);
        EXPECT_EQ(line->MaxLength(), kLimit);
        EXPECT_EQ(line->SkinName(), QStringLiteral("BtnEditText"));
        EXPECT_EQ(line->Top(), editor->Line(0)->Top() + 27 * i);
        EXPECT_EQ(line->Left(), editor->LineLabel(0)->Left() + editor->LineLabel(0)->Width() + 6);
        EXPECT_EQ(line->Left() + line->Width(), editor->ClientWidth() - 10);
    }
    // The first line's count; its pointer above the cell of a replaceable item.
    EXPECT_EQ(editor->lblCharCount->Caption(), Count(7));
    EXPECT_EQ(editor->Left(), shownAt.x() - 7 - 4);
    EXPECT_EQ(editor->Top(), shownAt.y() - 125 - 58);
    EXPECT_TRUE(editor->mask().contains(QPoint(29, 123)));
    EXPECT_FALSE(editor->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(Board()->Clips(cell)->Selected());
    EXPECT_EQ(Board()->SelCount(), 1);
}

TEST_F(EditTextTest, EachChangeGoesIntoItsTitleAndTheButtonEmptiesItsLine) {
    QPointer<TfrmEditText> editor = Open();
    ASSERT_TRUE(editor);
    editor->Line(2)->SetText(QStringLiteral("The end"));
    EXPECT_EQ(Title(2), QStringLiteral("The end"));
    EXPECT_EQ(editor->lblCharCount->Caption(), Count(7));

    TKQButtonEdit* line = editor->Line(1);
    const TRect button = line->GetButtonRect();
    QTest::mouseClick(line, Qt::LeftButton, {},
                      QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
    EXPECT_EQ(line->Text(), QString());
    EXPECT_EQ(Title(1), QString());
    EXPECT_EQ(Title(0), QStringLiteral("Sunrise"));
    EXPECT_EQ(editor->lblCharCount->Caption(), Count(0));
}

// A caption's text never grows past what a person types: a line holds 50 characters, and a text
// pasted whole that would make it longer (here a megabyte) is refused, the title kept as it was.
TEST_F(EditTextTest, APastedTextLongerThanALineIsRefusedKeepingTheTitle) {
    QPointer<TfrmEditText> editor = Open();
    ASSERT_TRUE(editor);
    QLineEdit* line = editor->Line(0)->Editor();
    for (const qsizetype length : {qsizetype(1) << 20, qsizetype(kLimit) + 1}) {
        QApplication::clipboard()->setText(QString(length, u'w'));
        line->selectAll();
        line->paste();
        EXPECT_EQ(Title(0), QStringLiteral("Sunrise")) << length;
    }
    QApplication::clipboard()->setText(QString(kLimit, u'w'));
    line->selectAll();
    line->paste();
    EXPECT_EQ(Title(0), QString(kLimit, u'w'));
}

TEST_F(EditTextTest, OkEnterAndEscHideItKeepingTheTexts) {
    const std::pair<const char*, std::function<void(TfrmEditText&)>> ways[] = {
        {"OK", [](TfrmEditText& e) { e.btnOk->Click(); }},
        {"Enter", [](TfrmEditText& e) { QTest::keyClick(e.Line(1), Qt::Key_Return); }},
        {"Esc", [](TfrmEditText& e) { QTest::keyClick(e.Line(2), Qt::Key_Escape); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        QPointer<TfrmEditText> editor = Open();
        ASSERT_TRUE(editor);
        editor->Line(0)->SetText(QString::fromLatin1(name));
        close(*editor);
        EXPECT_FALSE(editor->Visible());
        Deliver();
        if (editor) {
            EXPECT_EQ(editor->LineCount(), 1) << "the extra lines go with the hiding";
        }
        EXPECT_EQ(Title(0), QString::fromLatin1(name));
        delete editor.data();
    }
}

// Tab and Shift+Tab as the X server gives them (with their "\t" text) go from line to line in
// the balloon, which stays open.
TEST_F(EditTextTest, TabMovesFromLineToLineKeepingItOpen) {
    QPointer<TfrmEditText> editor = Open();
    ASSERT_TRUE(editor);
    QApplication::setActiveWindow(editor);
    editor->Line(0)->SetFocus();
    ASSERT_TRUE(editor->Line(0)->Focused());
    const auto tab = [](Qt::KeyboardModifiers modifiers) {
        const int key = modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab;
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QStringLiteral("\t"));
        QApplication::sendEvent(focused, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, QStringLiteral("\t"));
        if (QApplication::focusWidget())
            QApplication::sendEvent(QApplication::focusWidget(), &release);
        Deliver();
    };
    const std::pair<Qt::KeyboardModifiers, int> steps[] = {
        {Qt::NoModifier, 1}, {Qt::NoModifier, 2}, {Qt::ShiftModifier, 1}, {Qt::ShiftModifier, 0}};
    for (const auto& [modifiers, line] : steps) {
        tab(modifiers);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->Visible());
        EXPECT_TRUE(editor->Line(line)->Focused()) << line;
        EXPECT_EQ(editor->Line(line)->SelLength(), editor->Line(line)->Text().size()) << line;
    }
    // The entered line shows its count; Tab wrote nothing into a title.
    EXPECT_EQ(editor->lblCharCount->Caption(), Count(7));
    EXPECT_EQ(Title(0), QStringLiteral("Sunrise"));
    EXPECT_EQ(Title(1), QStringLiteral("Over the hills"));
    delete editor.data();
}

TEST_F(EditTextTest, LosingTheActivationFreesItOnceItsHandlerIsDone) {
    QPointer<TfrmEditText> editor = Open();
    ASSERT_TRUE(editor);
    editor->Line(1)->SetText(QStringLiteral("Typed"));
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(editor, &activate);
    ASSERT_TRUE(editor->Active());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(editor, &deactivate);
    EXPECT_TRUE(editor) << "not freed inside its own handler";
    Deliver();
    EXPECT_FALSE(editor);
    EXPECT_EQ(Title(1), QStringLiteral("Typed"));
}

TEST_F(EditTextTest, AStoryboardRebuildClosesItBeforeTheClipsGo) {
    QPointer<TfrmEditText> editor = Open();
    ASSERT_TRUE(editor);
    page->RebuildStoryboard();
    if (editor) {
        EXPECT_FALSE(editor->Visible());
        // A late change reaches no freed clip.
        editor->Line(0)->SetText(QStringLiteral("late"));
    }
    Deliver();
    delete editor.data();
}

}  // namespace
}  // namespace maketest
