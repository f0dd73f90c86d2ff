// The main window's project commands: the caption, the save-changes question, save as (no theme,
// invalid names, the extension, the next free name), opening (a lost file, an invalid file,
// missing media), the open command, the open-project message and the recent-projects menu.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <string>
#include <vector>

#include "ProjectsFixture.h"
#include "core/Global.h"
#include "core/KQProj.h"
#include "core/PathMgr.h"
#include "core/SingleInstance.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "shell/ShellDialogs.h"
#include "vcl/Atoms.h"
#include "vcl/Menus.h"
#include "vcl/SysUtils.h"

namespace shelltest {
namespace {

// The message carries the path as a global atom in LParam. Its handler has to read the atom and
// delete it, which the tests check afterwards by looking the atom up again.
TMessage OpenFileMessage(const QString& path) {
    TMessage message{};
    message.Msg = WM_OPENPROJECTFILE;
    message.LParam = LPARAM(GlobalAddAtomW(reinterpret_cast<const char16_t*>(path.utf16())));
    return message;
}

TEST_F(ShellProjectsTest, TheCaptionMarksAModifiedProjectAndChangesOnlyWhenItDiffers) {
    // Without a project the caption is the program's name alone.
    commands->RefreshCaption();
    EXPECT_EQ(window.caption, "Quellary");
    commands->NewProject();
    commands->RefreshCaption();
    const QString untitled = QStringLiteral("Quellary - ") + Text("INF_UnTitled");
    EXPECT_EQ(window.caption, untitled) << "a new project has nothing to save";
    // The window counts how often its caption is set; a second refresh with the same text must not
    // add to the count.
    const int changes = window.captionChanges;
    commands->RefreshCaption();
    EXPECT_EQ(window.captionChanges, changes);

    // Opening a theme counts as a change, so the star appears although the project has no file
    // yet.
    ASSERT_TRUE(commands->Project()->OpenTemplate(ThemeNamed(QStringLiteral("Simple")).get()));
    commands->RefreshCaption();
    EXPECT_EQ(window.caption, untitled + " *");
    const QString path = Scratch(QStringLiteral("caption.vxp"));
    QueueDialogAnswer(path);
    ASSERT_TRUE(commands->SaveProjectAs());
    commands->RefreshCaption();
    EXPECT_EQ(window.caption, "Quellary - " + path);
    // After saving there is nothing left to save, but saving under another name remains possible.
    EXPECT_FALSE(commands->CanSave());
    EXPECT_TRUE(commands->CanSaveAs());

    // Stands for an edit: it marks the project as modified, and the star follows at the next
    // refresh.
    commands->ProjectChangedMessage();
    commands->RefreshCaption();
    EXPECT_EQ(window.caption, "Quellary - " + path + " *");
    EXPECT_TRUE(commands->CanSave());
}

TEST_F(ShellProjectsTest, TheSaveQuestionsAnswersDecideWhetherTheCallerGoesOn) {
    struct Case {
        std::string name;
        int answer;
        bool saveDialogAnswered;  // else cancelled
        bool expected;
        bool stillModified;
    };
    // The caller may go on after No, or after Yes with a save that succeeded. No leaves the
    // project modified, as nothing was written; a Yes that ends in a cancelled or failed save
    // counts as a refusal.
    const std::vector<Case> cases = {
        {"Cancel keeps all", IDCANCEL, false, false, true},
        {"No goes on", IDNO, false, true, true},
        {"Yes with a cancelled save dialog", IDYES, false, false, true},
        {"Yes with a refused save", IDYES, true, false, true},
        {"Yes with a save", IDYES, true, true, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a modified project of its own, because the last one clears the
        // mark by saving.
        ModifiedThemeProject();
        TKQProj* project = commands->Project();
        // Cases leave records and sometimes unused answers behind: with Cancel or No the save
        // dialog never opens, so its queued cancel would reach the next case.
        ClearMessageBoxAnswers();
        ClearDialogAnswers();
        QueueMessageBoxAnswer(c.answer);
        const bool refused = c.name == "Yes with a refused save";
        // The refused save aims at a folder that is never created, so writing the file fails.
        const QString path =
            Scratch(refused ? QStringLiteral("no-such-folder/p.vxp") : QStringLiteral("saved.vxp"));
        if (refused) QueueMessageBoxAnswer(IDOK);  // the box that says the save failed
        if (c.saveDialogAnswered)
            QueueDialogAnswer(path);
        else
            QueueDialogCancel();
        EXPECT_EQ(commands->SaveChangesCheck(), c.expected) << c.name;
        // The question comes first in every case; a failed save adds a second message, made of the
        // file's name and the cause.
        QStringList expectedMessages{Text("INF_ProjModified")};
        if (refused)
            expectedMessages << Text("INF_ProjectNotSaved", path) + u' ' +
                                    Text("INF_SaveFolderMissing",
                                         Scratch(QStringLiteral("no-such-folder")));
        EXPECT_EQ(MessageTexts(), expectedMessages) << c.name;
        EXPECT_EQ(AnsweredMessageBoxes().front().Flags, 35u) << c.name;
        // Whatever the answer, the check itself neither closes nor replaces the project; that is
        // left to the caller.
        EXPECT_EQ(commands->Project(), project) << c.name;
        EXPECT_EQ(project->IsModified(), c.stillModified) << c.name;
        // A file may appear only where the dialog was answered and the save went through.
        EXPECT_EQ(QFile::exists(path), c.saveDialogAnswered && !refused) << c.name;
        QFile::remove(path);
    }
}

TEST_F(ShellProjectsTest, NothingToSaveOrAHiddenWindowDoesNotAsk) {
    commands->NewProject();
    EXPECT_TRUE(commands->SaveChangesCheck()) << "a new project";
    // The modified mark alone does not lead to a question: the project must also hold something
    // worth saving.
    commands->ProjectChangedMessage();
    EXPECT_TRUE(commands->Project()->IsModified());
    EXPECT_TRUE(commands->SaveChangesCheck()) << "modified but empty";
    ModifiedThemeProject();
    // This project would otherwise be asked about, so only the hidden window keeps the question
    // away.
    window.visible = false;
    EXPECT_TRUE(commands->SaveChangesCheck()) << "hidden window";
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
}

TEST_F(ShellProjectsTest, ANewProjectMessageIsRefusedWithResultOneWhenTheUserCancels) {
    ModifiedThemeProject();
    TKQProj* project = commands->Project();
    // The save question is part of the message's handling, so its answer must be queued before the
    // message is sent.
    QueueMessageBoxAnswer(IDCANCEL);
    TMessage refused{};
    commands->NewProjectMessage(refused);
    // Result 1 tells the sender that the project was kept; 0 means that the new one is in place.
    EXPECT_EQ(refused.Result, 1);
    EXPECT_EQ(commands->Project(), project);
    QueueMessageBoxAnswer(IDNO);
    TMessage accepted{};
    commands->NewProjectMessage(accepted);
    EXPECT_EQ(accepted.Result, 0);
    EXPECT_NE(commands->Project(), nullptr);
    // The old project had a theme, so the missing template shows that this is a new one.
    EXPECT_FALSE(commands->Project()->HasTemplate());
    // The pages must be given the new project, or they would go on working with the old one.
    EXPECT_EQ(window.pagesProject, commands->Project());
    EXPECT_EQ(commands->Project()->OwnerWindow(), Owner());
}

TEST_F(ShellProjectsTest, SaveAsWithoutAThemeOnlyAsksForOne) {
    commands->NewProject();
    // With the make page visible the player is paused, as the recorded call shows.
    window.makePageVisible = true;
    QueueMessageBoxAnswer(IDOK);
    EXPECT_FALSE(commands->SaveProjectAs());
    EXPECT_EQ(MessageTexts(), QStringList{Text("INF_SelectTheme")});
    EXPECT_EQ(AnsweredMessageBoxes().front().Flags, UINT(MB_ICONINFORMATION));
    // The theme is asked for instead of a file name; the save dialog does not open at all.
    EXPECT_TRUE(AnsweredDialogs().isEmpty());
    EXPECT_TRUE(window.calls.contains("PausePlayer"));
    EXPECT_FALSE(commands->CanSaveAs());
}

TEST_F(ShellProjectsTest, SaveAsAsksAgainForAnInvalidNameAndAppendsTheExtensionUnlessExact) {
    const QString folder = App->PathMgr->GetProjectPath();
    // Takes the first name of the projects folder, so the next free one ends in 2. The name is
    // proposed without its extension.
    QFile taken(folder + Text("INF_Project") + " 1.vxp");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(NextProjectName(folder), Text("INF_Project") + " 2");

    ModifiedThemeProject();
    const QString target = Scratch(QStringLiteral("out/"));
    QDir().mkpath(target);
    // The first name is refused for its "?", and after the warning the dialog opens again for the
    // second answer.
    QueueDialogAnswer(target + "bad?name.vxp");
    QueueDialogAnswer(target + "X.VXP");
    QueueMessageBoxAnswer(IDOK);
    EXPECT_TRUE(commands->SaveProjectAs());
    EXPECT_EQ(MessageTexts(), QStringList{Text("INF_FileNameInvalid")});
    EXPECT_EQ(AnsweredMessageBoxes().front().Flags, UINT(MB_ICONWARNING));
    ASSERT_EQ(AnsweredDialogs().size(), 2);
    const TFileDialogRequest& asked = AnsweredDialogs().front();
    EXPECT_EQ(asked.fileName, Text("INF_Project") + " 2");
    EXPECT_EQ(asked.initialDir, folder);
    EXPECT_TRUE(asked.options & ofOverwritePrompt);
    EXPECT_EQ(asked.nameFilters, QStringList{QStringLiteral("Quellary Projects (*.vxp)")});
    // Only ".vxp" in small letters counts as the extension here, so "X.VXP" is extended to
    // "X.VXP.vxp" instead of being kept.
    const QString saved = target + "X.VXP.vxp";
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(QFile::exists(target + "X.VXP"));
    EXPECT_EQ(commands->Project()->Path(), saved);
    // A successful save puts the file first in the recent projects and makes its folder the
    // projects folder for the next dialog.
    EXPECT_EQ(App->RecentProjects().value(0), saved);
    EXPECT_EQ(App->PathMgr->GetProjectPath(), target);
}

// Save As on a saved project, saved here or opened, starts in the project's folder with its name;
// an untitled one with the next free name of the projects folder.
TEST_F(ShellProjectsTest, SaveAsProposesASavedProjectsOwnNameInItsFolder) {
    ModifiedThemeProject();
    const QString trips = Scratch(QStringLiteral("trips/"));
    QDir().mkpath(trips);
    // The first save is of an untitled project, so its dialog still proposes the numbered name,
    // "1" here.
    QueueDialogAnswer(trips + "Summer Trip.vxp");
    ASSERT_TRUE(commands->SaveProjectAs());
    const QString opened = SavedProject(QStringLiteral("Walk.vxp"), {Photo("a.png")});
    const QString elsewhere = Scratch(QStringLiteral("elsewhere/"));
    QDir().mkpath(elsewhere);
    // The projects folder is pointed elsewhere, so a dialog that starts in the file's own folder
    // cannot have taken it from there.
    App->PathMgr->SetProjectPath(elsewhere);
    QueueDialogCancel();
    EXPECT_FALSE(commands->SaveProjectAs());
    commands->LoadProj(opened);
    // Set once more because loading a project moves the projects folder to that project's folder.
    App->PathMgr->SetProjectPath(elsewhere);
    QueueDialogCancel();
    EXPECT_FALSE(commands->SaveProjectAs());
    ASSERT_EQ(AnsweredDialogs().size(), 3);
    EXPECT_EQ(AnsweredDialogs()[0].fileName, Text("INF_Project") + " 1");
    EXPECT_EQ(AnsweredDialogs()[1].fileName, "Summer Trip");
    EXPECT_EQ(AnsweredDialogs()[1].initialDir, trips);
    EXPECT_EQ(AnsweredDialogs()[2].fileName, "Walk");
    // An opened project is treated like one saved here: its own name without the extension, and
    // its own folder.
    EXPECT_EQ(AnsweredDialogs()[2].initialDir, QFileInfo(opened).absolutePath() + u'/');
}

// The open and save dialogs of projects say what they are for, in the language.
TEST_F(ShellProjectsTest, TheProjectDialogsAreTitledByTheirPurposeInEachLanguage) {
    const struct {
        const char* language;
        const char* open;
        const char* saveAs;
    } cases[] = {{"ENG", "Open Project", "Save Project As"},
                 {"DEU", "Projekt \u00f6ffnen", "Projekt speichern unter"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(SelectLanguage(QLatin1String(c.language)));
        ClearDialogAnswers();
        // A new project has nothing to save, so OpenProject goes straight to its dialog and does
        // not stop at the save question.
        commands->NewProject();
        QueueDialogCancel();
        commands->OpenProject();
        // Save As needs a theme; without one it would ask for a theme and show no dialog whose
        // title could be read.
        ModifiedThemeProject();
        QueueDialogCancel();
        EXPECT_FALSE(commands->SaveProjectAs());
        QStringList titles;
        for (const TFileDialogRequest& asked : AnsweredDialogs()) titles << asked.title;
        // The order follows the calls, open and then save as; each language adds just these two
        // because the records are cleared at the start of the round.
        EXPECT_EQ(titles, QStringList({QString::fromUtf8(c.open), QString::fromUtf8(c.saveAs)}));
    }
    // The language belongs to the whole program, so it is set back to English at the end.
    ASSERT_TRUE(SelectLanguage(QStringLiteral("ENG")));
}

// The dialog's own overwrite question is about the name as typed: a file that only the appended
// extension names is replaced only after a question of its own, and No asks for another name.
TEST_F(ShellProjectsTest, SaveAsAsksBeforeReplacingAFileThatOnlyTheAppendedExtensionNames) {
    ModifiedThemeProject();
    const QString target = Scratch(QStringLiteral("out/"));
    QDir().mkpath(target);
    // The user types "X.VXP", a name no file has, but the file that would be written is
    // "X.VXP.vxp", which exists.
    const QString existing = target + "X.VXP.vxp";
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    // The dialog returns "X.VXP", No declines the replacement, the dialog opens again and its
    // cancel ends the command.
    QueueDialogAnswer(target + "X.VXP");
    QueueMessageBoxAnswer(IDNO);
    QueueDialogCancel();
    EXPECT_FALSE(commands->SaveProjectAs());
    // The question names the file that would be replaced, not the name that was typed.
    EXPECT_EQ(MessageTexts(), QStringList{Text("INF_ReplaceProject", existing)});
    EXPECT_EQ(AnsweredMessageBoxes().front().Flags, UINT(MB_YESNO | MB_ICONWARNING));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old contents are still there, so nothing was written before the question was answered.
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
    file.close();

    QueueDialogAnswer(target + "X.VXP");
    QueueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(commands->SaveProjectAs());
    EXPECT_EQ(commands->Project()->Path(), existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After Yes the same name is taken and the project's text replaces the marker.
    EXPECT_NE(file.readAll(), QByteArray("kept"));
}

// A save that fails is told with the file's name and the cause; the project stays modified and
// unsaved.
TEST_F(ShellProjectsTest, AFailedSaveIsToldAndTheProjectStaysModified) {
    ModifiedThemeProject();
    // The folder "gone" is never created, so the save cannot open its file.
    const QString target = Scratch(QStringLiteral("gone/trip.vxp"));
    QueueDialogAnswer(target);
    QueueMessageBoxAnswer(IDOK);
    EXPECT_FALSE(commands->SaveProjectAs());
    // One box holds both sentences: which file was not saved, and that its folder is missing.
    EXPECT_EQ(MessageTexts(),
              QStringList{Text("INF_ProjectNotSaved", target) + u' ' +
                          Text("INF_SaveFolderMissing", Scratch(QStringLiteral("gone")))});
    EXPECT_EQ(AnsweredMessageBoxes().front().Flags, UINT(MB_ICONWARNING));
    EXPECT_TRUE(commands->Project()->IsModified());
    // The failed path must not stick to the project: it stays untitled, so a later save asks for a
    // name again.
    EXPECT_TRUE(commands->Project()->Untitled());
    EXPECT_TRUE(App->RecentProjects().isEmpty());
}

TEST_F(ShellProjectsTest, ALostProjectFileIsNamedAndLeavesTheProjectAsItWas) {
    const QString lost = Scratch(QStringLiteral("lost.vxp"));
    QueueMessageBoxAnswer(IDOK);
    // No project is open at this point, so the failed load has to leave a new one behind.
    commands->LoadProj(lost);
    EXPECT_EQ(MessageTexts(), QStringList{Text("INF_ProjFileLost", lost)});
    ASSERT_NE(commands->Project(), nullptr) << "without a project a new one is made";
    TKQProj* project = commands->Project();
    // The second attempt starts with a project open, and that same project must still be there
    // afterwards.
    QueueMessageBoxAnswer(IDOK);
    commands->LoadProj(lost);
    EXPECT_EQ(commands->Project(), project);
    // A file that could not be opened must not be offered again among the recent projects.
    EXPECT_TRUE(App->RecentProjects().isEmpty());
}

// A link that leads to no project is named as the link it is, and the open project stays.
TEST_F(ShellProjectsTest, ALinkToNoProjectIsNamedAndLeavesTheProjectAsItWas) {
    const QString dangling = Scratch(QStringLiteral("dangling.vxp"));
    const QString gone = Scratch(QStringLiteral("gone.vxp"));
    const QString loop = Scratch(QStringLiteral("loop.vxp"));
    // QFile::link takes the target first and the link second: "dangling.vxp" points to a file that
    // does not exist, and "loop.vxp" to itself.
    ASSERT_TRUE(QFile::link(gone, dangling));
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString toNothing = Text("INF_ProjectLinkToNothing");
    // For a dangling link the message gives both the link and its target; a loop has no target to
    // give, so only the link is named.
    const QStringList said{Format(toNothing, {dangling, gone}), Text("INF_ProjectLinkLoop", loop)};
    QueueMessageBoxAnswer(IDOK);
    commands->LoadProj(dangling);
    TKQProj* project = commands->Project();
    ASSERT_NE(project, nullptr) << "without a project a new one is made";
    QueueMessageBoxAnswer(IDOK);
    commands->LoadProj(loop);
    EXPECT_EQ(commands->Project(), project);
    // The boxes were not cleared in between, so both messages are here in the order of the loads.
    EXPECT_EQ(MessageTexts(), said);
    EXPECT_TRUE(App->RecentProjects().isEmpty());
}

// The message names the file and what is wrong with it.
TEST_F(ShellProjectsTest, AnInvalidProjectFileIsReportedAndTheThemePageShows) {
    const QString folder = Scratch(QStringLiteral("folder.vxp"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = Scratch(QStringLiteral("pipe.vxp"));
    // Opening a pipe for reading can wait without end for a writer, and "/dev/zero" below never
    // runs out of bytes. Both must therefore be recognised by their kind and not by reading them.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The first four cases are files with unsuitable text, from cut short to well-formed XML that
    // is no project; the other three are not regular files at all.
    const struct {
        QString invalid;
        QByteArray text;  // null: the path is made above
        const char* key;
    } cases[] = {
        {Scratch(QStringLiteral("cut.vxp")), "<TimeLineProgram><Track Index=\"0\"><not closed",
         "INF_ProjectCutShort"},
        {Scratch(QStringLiteral("empty.vxp")), "", "INF_ProjectCutShort"},
        {Scratch(QStringLiteral("list.vxp")), "a shopping list", "INF_ProjectNotXml"},
        {Scratch(QStringLiteral("other.vxp")), "<Storyboard/>", "INF_ProjectNotProject"},
        {folder, {}, "INF_ProjectIsFolder"},
        {pipe, {}, "INF_ProjectNotAFile"},
        {QStringLiteral("/dev/zero"), {}, "INF_ProjectNotAFile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QString& invalid = c.invalid;
        // A null QByteArray differs from an empty one: the empty file is written with no contents,
        // while the folder, the pipe and the device are left as they are.
        if (!c.text.isNull()) WriteText(invalid, c.text);
        commands->NewProject();
        window.makePageVisible = true;
        // Cleared after NewProject, which may have called the window too, so that only the calls
        // of the load are compared.
        window.calls.clear();
        ClearMessageBoxAnswers();
        QueueMessageBoxAnswer(IDOK);
        commands->LoadProj(invalid);
        EXPECT_EQ(MessageTexts(), QStringList{Text(c.key, invalid)});
        // The order matters: the player stops first, a snapshot covers the window while the theme
        // is demoted and page 0 comes up, and it is taken away last.
        EXPECT_EQ(window.calls, QStringList({"PausePlayer", "TakeSnapshot", "DemoteProjectTheme",
                                             "ShowPage 0", "HideSnapshot"}));
        EXPECT_TRUE(App->RecentProjects().isEmpty());
    }
}

TEST_F(ShellProjectsTest, AProjectWithMissingMediaListsThemAndIsModified) {
    const QString photo = Photo(QStringLiteral("gone.png"));
    const QString path = SavedProject(QStringLiteral("media.vxp"), {photo, Photo("kept.png")});
    // The photo is removed only after the project that refers to it has been written.
    ASSERT_TRUE(QFile::remove(photo));
    commands->NewProject();
    window.calls.clear();
    QStringList listed;
    // Set up before the load, because the list of missing media appears and is answered inside
    // LoadProj.
    AnswerErrorList(listed);
    commands->LoadProj(path);
    // Only the missing photo is listed, with its path and the reason; the one that still exists is
    // not mentioned.
    EXPECT_EQ(listed, QStringList{photo + ": " + Text("INF_AddRefusedMissing")});
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
    // Unlike an invalid file, this project opens: page 1 is shown, and the window is first brought
    // to the front.
    EXPECT_EQ(window.calls, QStringList({"BringWindowToFront", "ShowPage 1", "HideSnapshot"}));
    ASSERT_NE(commands->Project(), nullptr);
    EXPECT_EQ(commands->Project()->Path(), path);
    // Although just loaded, the project no longer matches its file, so it counts as modified and
    // the caption carries the star.
    EXPECT_TRUE(commands->Project()->IsModified());
    EXPECT_EQ(window.pagesProject, commands->Project());
    EXPECT_EQ(App->RecentProjects(), QStringList{path});
    // Loading moves the projects folder to the folder of the opened file, with a trailing "/".
    EXPECT_EQ(App->PathMgr->GetProjectPath(), QFileInfo(path).absolutePath() + u'/');
    commands->RefreshCaption();
    EXPECT_EQ(window.caption, "Quellary - " + path + " *");
}

TEST_F(ShellProjectsTest, TheOpenProjectMessageIgnoresTheOpenFileAndADisabledWindow) {
    const QString path = SavedProject(QStringLiteral("open.vxp"), {Photo("a.png")});
    const QString other = SavedProject(QStringLiteral("other.vxp"), {Photo("b.png")});
    commands->NewProject();
    commands->LoadProj(path);
    TKQProj* project = commands->Project();
    ASSERT_EQ(project->Path(), path);

    // The path of the project that is already open: it must not be loaded again, so the pointer
    // stays the same.
    TMessage same = OpenFileMessage(path);
    commands->OpenProjectFileMessage(same);
    EXPECT_EQ(commands->Project(), project);
    // The atom has to go even when the message is ignored, or each ignored message would leave one
    // behind.
    EXPECT_TRUE(GlobalGetAtomName(ATOM(same.LParam)).isEmpty()) << "the atom is deleted";

    // A disabled window stands for one with a modal dialog above it; the project must not change
    // beneath that dialog.
    window.enabled = false;
    TMessage whileModal = OpenFileMessage(other);
    commands->OpenProjectFileMessage(whileModal);
    EXPECT_EQ(commands->Project(), project);
    EXPECT_TRUE(GlobalGetAtomName(ATOM(whileModal.LParam)).isEmpty());

    window.enabled = true;
    // Marks the project as modified, so that the next message has to put the save question before
    // it opens the other file.
    commands->ProjectChangedMessage();
    QueueMessageBoxAnswer(IDCANCEL);
    TMessage cancelled = OpenFileMessage(other);
    commands->OpenProjectFileMessage(cancelled);
    EXPECT_EQ(commands->Project(), project) << "Cancel keeps the open project";
    // There is just one question so far, so the two ignored messages before it asked nothing.
    EXPECT_EQ(MessageTexts(), QStringList{Text("INF_ProjModified")});

    // No gives up the changes, and the waiting file is opened at last.
    QueueMessageBoxAnswer(IDNO);
    TMessage opened = OpenFileMessage(other);
    commands->OpenProjectFileMessage(opened);
    EXPECT_EQ(commands->Project()->Path(), other);
}

TEST_F(ShellProjectsTest, TheOpenProjectMessageReadsALongPathWhole) {
    commands->NewProject();
    // Three parts of 120 letters, two separators and the extension make 366 characters, before the
    // scratch folder is counted. Each part stays below the usual limit of 255 for one name.
    const QString lost = Scratch(QString(120, u'a') + u'/' + QString(120, u'b') + u'/' +
                                 QString(120, u'c') + QStringLiteral(".vxp"));
    ASSERT_GT(lost.size(), 360);
    QueueMessageBoxAnswer(IDOK);
    TMessage message = OpenFileMessage(lost);
    commands->OpenProjectFileMessage(message);
    // The file does not exist, so the message names the path as it was received; a path cut short
    // on its way through the atom would differ here.
    EXPECT_EQ(MessageTexts(), QStringList{Text("INF_ProjFileLost", lost)});
    EXPECT_TRUE(GlobalGetAtomName(ATOM(message.LParam)).isEmpty());
}

TEST_F(ShellProjectsTest, OpenAsksForAProjectFileInTheProjectFolderUnlessADialogIsOpen) {
    const QString path = SavedProject(QStringLiteral("chosen.vxp"), {Photo("a.png")});
    commands->NewProject();
    // While another dialog is open the command does nothing, so the answer queued next stays
    // unused and serves the second call.
    window.modalFormOpen = true;
    QueueDialogAnswer(path);
    commands->OpenProject();
    EXPECT_TRUE(AnsweredDialogs().isEmpty());
    window.modalFormOpen = false;
    // Read before the project is opened, because opening it changes the projects folder.
    const QString folder = App->PathMgr->GetProjectPath();
    commands->OpenProject();
    ASSERT_EQ(AnsweredDialogs().size(), 1);
    const TFileDialogRequest& asked = AnsweredDialogs().front();
    EXPECT_EQ(asked.initialDir, folder);
    EXPECT_EQ(asked.nameFilters, NameFilters(Text("VF_KQFilter")));
    EXPECT_EQ(commands->Project()->Path(), path);
    QueueDialogCancel();
    commands->OpenProject();
    EXPECT_EQ(commands->Project()->Path(), path) << "a cancelled dialog keeps the project";
}

TEST_F(ShellProjectsTest, RecentItemsOpenTheirOwnPathWhateverItHolds) {
    // The names hold what a menu could spoil: "&", which marks a shortcut letter, and an extension
    // that appears twice.
    const QStringList paths = {SavedProject(QStringLiteral("R&D && more.vxp"), {Photo("a.png")}),
                               SavedProject(QStringLiteral("twice.vxp.vxp"), {Photo("b.png")}),
                               SavedProject(QStringLiteral("twice.vxp"), {Photo("c.png")})};
    for (const QString& path : paths) App->AddRecentProject(path);
    // This file was never made, so the menu leaves it out although it is on the list.
    App->AddRecentProject(Scratch(QStringLiteral("deleted.vxp")));
    commands->NewProject();
    TPopupMenu menu(nullptr);
    commands->FillRecentMenu(menu.Items(), nullptr);
    // Filled a second time on purpose: the items must be replaced and not added again, which would
    // make six.
    commands->FillRecentMenu(menu.Items(), nullptr);
    ASSERT_EQ(menu.Items()->Count(), 3) << "refilled, and only existing files";
    for (int index = 0; index < 3; ++index) {
        TMenuItem* item = menu.Items()->Items(index);
        // The project added last comes first, so item 0 belongs to paths[2] and item 2 to
        // paths[0].
        const QString path = paths[2 - index];
        QString doubled = path;
        // Each "&" is doubled so that the menu shows it as a character: "R&D && more" becomes
        // "R&&D &&&& more".
        EXPECT_EQ(item->Caption(), doubled.replace("&", "&&"));
        item->Click();
        ASSERT_NE(commands->Project(), nullptr);
        // The opened path must equal the original, so the item may not take it from its caption,
        // where the "&" signs are doubled.
        EXPECT_EQ(commands->Project()->Path(), path);
    }
}

}  // namespace
}  // namespace shelltest
