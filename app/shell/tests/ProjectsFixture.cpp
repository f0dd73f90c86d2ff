/*
 * Sets up and takes down the surroundings the project commands work in, and supplies steps their
 * tests repeat. Set-up builds from the outside in: scratch environment, application object, path
 * manager, output records, then the commands over the fake window; tear-down releases the commands
 * before the application object. Queued message box and dialog answers are cleared at both ends,
 * so none pass from one test to the next.
 */
#include "ProjectsFixture.h"

#include "ErrorListAnswer.h"
#include "ScratchApp.h"

#include <QDir>
#include <QTimer>
#include <cstdlib>
#include <utility>

#include "core/Global.h"
#include "core/KQProj.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "kqcontrols/KQErrorInfo.h"
#include "kqcontrols/KQMessageBox.h"
#include "shell/ShellDialogs.h"
#include "vcl/Forms.h"
#include "vcl/StockClasses.h"
#include "vcl/SysUtils.h"

namespace shelltest {

// Counts each call, even one that sets the same text again.
void TFakeWindow::SetWindowCaption(const QString& text) {
    caption = text;
    ++captionChanges;
}

void ShellProjectsTest::SetUp() {
    ProjectFixture::SetUp();
    const QString home = Scratch(QStringLiteral("home/"));
    shelltest::UseScratchHome(home);
    RegisterStockClasses();
    app = std::make_unique<TApp>(QStringLiteral(QUELLARY_PROGRAM_FOLDER "/Quellary"));
    App = app.get();
    app->DataFolder = NormalizeFolderPath(home + QStringLiteral("Documents/Corvanta Quellary"));
    app->PathMgr = std::make_unique<TPathMgr>(app->DataFolder);
    // The output records are built from the path manager itself, so it has to exist first.
    app->Output = std::make_unique<TOutput>(*app->PathMgr);
    ClearMessageBoxAnswers();
    ClearDialogAnswers();
    window.handle = Owner();
    commands = std::make_unique<TProjectCommands>(window);
}

void ShellProjectsTest::TearDown() {
    commands.reset();
    ClearMessageBoxAnswers();
    ClearDialogAnswers();
    FinalizeProjectBridge();
    app.reset();
    App = nullptr;
    ProjectFixture::TearDown();
}

QString ShellProjectsTest::SavedProject(const QString& name, const QStringList& photos) {
    const auto project = ThemeProject();
    ComPtr<TAddClipsParams> files(new TAddClipsParams(photos));
    // A failed check does not stop this helper, so the path comes back even when nothing was
    // saved.
    EXPECT_TRUE(project->AddMediaFiles(files.Get(), project->GetClosingIndex()));
    const QString path = Scratch(name);
    EXPECT_TRUE(project->SaveToFile(path)) << path.toStdString();
    return path;
}

void ShellProjectsTest::ModifiedThemeProject() {
    commands->NewProject();
    TKQProj& project = *commands->Project();
    ASSERT_TRUE(project.OpenTemplate(ThemeNamed(QStringLiteral("Simple")).get()));
    ComPtr<TAddClipsParams> files(new TAddClipsParams({Photo(QStringLiteral("one.png"))}));
    ASSERT_TRUE(project.AddMediaFiles(files.Get(), project.GetClosingIndex()));
    ASSERT_TRUE(project.IsModified());
    ASSERT_FALSE(project.IsEmpty());
    Posts();
}

QStringList ShellProjectsTest::MessageTexts() {
    QStringList texts;
    for (const TAnsweredMessageBox& box : AnsweredMessageBoxes()) texts << box.Text;
    return texts;
}

QString ShellProjectsTest::Text(const char* key, const QString& argument) {
    const QString text = Translate(QLatin1String(key));
    EXPECT_FALSE(text.isEmpty()) << key;
    // The test is for null, not empty: an empty argument is still formatted into the text.
    return argument.isNull() ? text : Format(text, {argument});
}

void ShellProjectsTest::AnswerErrorList(QStringList& listed) {
    // The qualifier is needed, since the bare name would find this member and call itself without
    // end.
    shelltest::AnswerErrorList(listed);
}

}  // namespace shelltest
