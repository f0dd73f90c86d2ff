// The dialog helpers: the open dialogs' filters, options and starting folder, the save dialog's
// default extension, the folder choice's trailing "/", the writable-folder loop with its
// warnings, the menu under a button, and the queue that answers the dialogs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "DialogsFixture.h"
#include "core/Global.h"
#include "kqcontrols/KQMessageBox.h"
#include "shell/ShellDialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcltest/QtPrinters.h"

namespace {

// The shipped English texts and the default skin; no queued answer left over either way.
class ShellDialogsTest : public dialogstest::DialogsTest {
protected:
    // The answer queues are reached through free functions and outlive a single test, so they are
    // emptied both before and after each one.
    ShellDialogsTest() {
        UseShippedLanguage();
        ClearDialogAnswers();
        ClearMessageBoxAnswers();
    }
    ~ShellDialogsTest() override {
        ClearDialogAnswers();
        ClearMessageBoxAnswers();
    }

    // Creates the folder, with any parents it needs, and returns its path without a trailing "/",
    // so tests can see where the helpers add one.
    QString Folder(const QString& name) const {
        const QString path = scratch.path() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }

    // Also checks the flags of each box on the way, so it suits only tests in which warnings are
    // the only boxes expected.
    static QStringList MessageTexts() {
        QStringList texts;
        for (const TAnsweredMessageBox& box : AnsweredMessageBoxes()) {
            EXPECT_EQ(box.Flags, MB_ICONWARNING) << box.Text.toStdString();
            texts << box.Text;
        }
        return texts;
    }

    // Removed with its contents when the test object goes, so tests need not delete what they make
    // in it.
    QTemporaryDir scratch;
};

TEST_F(ShellDialogsTest, OpenDialogsShowTheFilterAsNameFiltersAndStartInAnExistingFolder) {
    const QString existing = Folder(QStringLiteral("projects"));
    // Only named, never created: this is the starting folder that does not exist.
    const QString missing = scratch.path() + QStringLiteral("/gone");
    const QString one = QStringLiteral("Open One");
    const QString several = QStringLiteral("Open Several");
    // Answers are used up in the order they are queued, one for each dialog. The paths need not
    // exist.
    QueueDialogAnswer(existing + QStringLiteral("/a.vxp"));
    // The blanks around the filter are dropped and its parts are read in pairs, so "text2|*.a;*.b"
    // becomes "text2 (*.a *.b)".
    EXPECT_EQ(SelectOpenFile(one, QStringLiteral("  text|*.vxp|text2|*.a;*.b  "), existing),
              existing + QStringLiteral("/a.vxp"));
    QueueDialogFiles({QStringLiteral("/x/1.a"), QStringLiteral("/x/2.b")});
    EXPECT_EQ(SelectOpenFiles(several, QStringLiteral("text|*.vxp|text2|*.a;*.b"), missing),
              QStringList({QStringLiteral("/x/1.a"), QStringLiteral("/x/2.b")}));
    QueueDialogCancel();
    EXPECT_TRUE(SelectOpenFile(one, QStringLiteral("text|*.vxp"), existing).isEmpty());
    QueueDialogCancel();
    EXPECT_TRUE(SelectOpenFiles(several, QStringLiteral("text|*.vxp"), existing).isEmpty());

    ASSERT_EQ(AnsweredDialogs().size(), 4);
    // The references are taken once all four dialogs have run, as a list that still grows could
    // move its elements.
    const TFileDialogRequest& single = AnsweredDialogs()[0];
    const TFileDialogRequest& multiple = AnsweredDialogs()[1];
    const QStringList filters = {QStringLiteral("text (*.vxp)"), QStringLiteral("text2 (*.a *.b)")};
    EXPECT_EQ(single.title, one);
    EXPECT_EQ(multiple.title, several);
    EXPECT_EQ(single.nameFilters, filters);
    EXPECT_EQ(multiple.nameFilters, filters);
    EXPECT_FALSE(single.save);
    EXPECT_EQ(single.initialDir, existing);
    // A starting folder that does not exist is replaced by an empty one and not handed to the
    // dialog.
    EXPECT_TRUE(multiple.initialDir.isEmpty());
    EXPECT_TRUE(single.options & ofFileMustExist);
    EXPECT_FALSE(single.options & ofAllowMultiSelect);
    EXPECT_TRUE(multiple.options & ofFileMustExist);
    EXPECT_TRUE(multiple.options & ofAllowMultiSelect);
}

TEST_F(ShellDialogsTest, TheSaveDialogPromptsBeforeOverwritingAndAddsTheDefaultExtension) {
    const QString folder = Folder(QStringLiteral("save"));
    TSaveFileRequest request{QStringLiteral("Keep As"), QStringLiteral("Projects|*.vxp"),
                             QStringLiteral(".vxp"), folder, QStringLiteral("Project 1")};
    // The extension is added only to a name that has none: "Name" becomes "Name.vxp", while
    // "Name.VXP" keeps its capitals and "Name.txt" its own ending.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("/p/Name"), QStringLiteral("/p/Name.vxp")},
        {QStringLiteral("/p/Name.VXP"), QStringLiteral("/p/Name.VXP")},
        {QStringLiteral("/p/Name.txt"), QStringLiteral("/p/Name.txt")},
    };
    for (const auto& [answer, expected] : cases) {
        QueueDialogAnswer(answer);
        EXPECT_EQ(SelectSaveFile(request), expected) << answer.toStdString();
    }
    QueueDialogCancel();
    // A cancelled dialog gives an empty path, and the default extension must not be added to it.
    EXPECT_TRUE(SelectSaveFile(request).isEmpty());
    const TFileDialogRequest& asked = AnsweredDialogs().front();
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.title, "Keep As");
    EXPECT_TRUE(asked.options & ofOverwritePrompt);
    EXPECT_EQ(asked.initialDir, folder);
    EXPECT_EQ(asked.fileName, "Project 1");
    EXPECT_EQ(asked.nameFilters, QStringList{QStringLiteral("Projects (*.vxp)")});
}

TEST_F(ShellDialogsTest, TheChosenFolderIsTrimmedAndEndsWithOneSlash) {
    const QString start = Folder(QStringLiteral("start"));
    struct Case {
        QString answer;
        QString expected;
    };
    // The blanks go and one "/" is added unless there is one already; the root stays "/" and must
    // not become "//".
    const std::vector<Case> cases = {
        {QStringLiteral("  /data/videos  "), QStringLiteral("/data/videos/")},
        {QStringLiteral("/data/videos/"), QStringLiteral("/data/videos/")},
        {QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const Case& c : cases) {
        // The variable is both the starting folder and the result, so it is set again for each
        // case.
        QString folder = start;
        QueueDialogAnswer(c.answer);
        EXPECT_TRUE(SelectFolder(nullptr, folder));
        EXPECT_EQ(folder, c.expected) << c.answer.toStdString();
    }
    QString kept = start;
    QueueDialogCancel();
    EXPECT_FALSE(SelectFolder(nullptr, kept));
    // After a cancel the caller's folder is untouched, so it can go on using the old value.
    EXPECT_EQ(kept, start);
    const TFileDialogRequest& asked = AnsweredDialogs().front();
    EXPECT_EQ(asked.title, Translate(QStringLiteral("INF_SelectDirectory")));
    EXPECT_FALSE(asked.title.isEmpty());
    EXPECT_EQ(asked.initialDir, start);
    QString gone = scratch.path() + QStringLiteral("/gone");
    QueueDialogCancel();
    SelectFolder(nullptr, gone);
    // A missing folder is not passed on as the place to start.
    EXPECT_TRUE(AnsweredDialogs().back().initialDir.isEmpty());
}

TEST_F(ShellDialogsTest, WithoutQueuedAnswersQtsOwnFolderDialogShowsInTheFolder) {
    const QString start = Folder(QStringLiteral("shown"));
    // Lies inside the starting folder, so the dialog can select it without changing its directory.
    const QString inner = Folder(QStringLiteral("shown/inner"));
    struct Seen {
        QString title;
        QString directory;
        bool ownDialog = false;
        bool foldersOnly = false;
    };
    for (const bool accept : {false, true}) {
        Seen seen;
        // The callback runs inside SelectFolder, while the dialog is the active modal widget. It
        // copies what it sees into a local, and the checks follow once the call has returned.
        Later([&seen, &inner, accept] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = {dialog->windowTitle(), dialog->directory().absolutePath(),
                    dialog->testOption(QFileDialog::DontUseNativeDialog),
                    dialog->fileMode() == QFileDialog::Directory};
            if (!accept) return dialog->reject();
            dialog->selectFile(inner);
            // QFileDialog protects its own accept, while QDialog's is public. The call is virtual,
            // so the file dialog's version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        QString folder = start;
        EXPECT_EQ(SelectFolder(nullptr, folder), accept);
        // Qt gives the folder without a trailing "/", which SelectFolder adds; a rejected dialog
        // leaves the starting value.
        EXPECT_EQ(folder, accept ? inner + u'/' : start);
        EXPECT_EQ(seen.title, Translate(QStringLiteral("INF_SelectDirectory")));
        EXPECT_EQ(seen.directory, QDir(start).absolutePath());
        EXPECT_TRUE(seen.ownDialog);
        EXPECT_TRUE(seen.foldersOnly);
    }
}

TEST_F(ShellDialogsTest, AMissingFolderIsRefusedWithAWarningAndTheDialogOpensAgain) {
    const QString writable = Folder(QStringLiteral("ok"));
    const QString missing = scratch.path() + QStringLiteral("/missing");
    // The first answer is refused with one warning, then the dialog opens again and takes the
    // second; hence two requests and one box.
    QueueDialogAnswer(missing);
    QueueDialogAnswer(writable);
    QueueMessageBoxAnswer(IDOK);
    QString folder;
    EXPECT_TRUE(SelectWritableFolder(nullptr, folder));
    EXPECT_EQ(folder, writable + u'/');
    EXPECT_EQ(MessageTexts(), QStringList{Translate(QStringLiteral("INF_FolderUnExists"))});
    EXPECT_EQ(AnsweredDialogs().size(), 2);

    // Drops the first round's box, so that the count below covers the second round alone.
    ClearMessageBoxAnswers();
    QueueDialogAnswer(missing);
    QueueDialogCancel();
    QueueMessageBoxAnswer(IDOK);
    // A cancel after a refusal ends the loop; the refused folder does not count as chosen.
    EXPECT_FALSE(SelectWritableFolder(nullptr, folder));
    EXPECT_EQ(MessageTexts().size(), 1);
}

TEST_F(ShellDialogsTest, AReadOnlyFolderIsRefusedWithItsOwnWarning) {
    const QString locked = Folder(QStringLiteral("locked"));
    ASSERT_EQ(chmod(locked.toUtf8().constData(), 0555), 0);
    // Permission bits do not hold root back, so for root the folder would count as writable and
    // the refusal could not be seen.
    if (access(locked.toUtf8().constData(), W_OK) == 0) {
        chmod(locked.toUtf8().constData(), 0755);
        GTEST_SKIP() << "the folder stays writable for this user (root)";
    }
    const QString writable = Folder(QStringLiteral("ok"));
    QueueDialogAnswer(locked);
    QueueDialogAnswer(writable);
    QueueMessageBoxAnswer(IDOK);
    QString folder;
    const bool chosen = SelectWritableFolder(nullptr, folder);
    // The rights are restored as soon as the call is over, before the checks, so the folder does
    // not stay locked whatever they find.
    chmod(locked.toUtf8().constData(), 0755);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(folder, writable + u'/');
    EXPECT_EQ(MessageTexts(), QStringList{Translate(QStringLiteral("INF_FolderReadOnly"))});
}

TEST_F(ShellDialogsTest, TheMenuPopsUpAtTheButtonsBottomLeftCorner) {
    TForm form(nullptr);
    form.SetBounds(100, 80, 300, 200);
    auto* button = new TPanel(&form);
    button->SetParent(&form);
    button->SetBounds(20, 30, 52, 54);
    form.Show();
    TPopupMenu menu(&form);
    auto* item = new TMenuItem(&form);
    item->SetCaption(QStringLiteral("Item"));
    menu.Items()->Add(item);
    // A point the menu should not report, so a runner that was never called fails the comparison.
    QPoint shownAt(-1, -1);
    // Stands in for showing the menu: it notes the position and returns no action, as if the user
    // had chosen nothing.
    SetMenuRunner([&shownAt](QMenu&, QPoint at) -> QAction* {
        shownAt = at;
        return nullptr;
    });
    PopupMenuUnder(button, &menu);
    // The runner refers to a local of this test, so it must be removed before the test ends.
    SetMenuRunner({});
    EXPECT_EQ(shownAt, button->ClientToScreen(QPoint(0, 54)));
    // The button starts at 20, 30 in the form and is 54 high, so its bottom left corner lies at
    // 20, 30 + 54 = 84.
    EXPECT_EQ(shownAt - form.ClientToScreen(QPoint(0, 0)), QPoint(20, 84));
}

}  // namespace
