// What the tests of the project commands share: the project core's fixture (an offscreen
// application, a copy of the shipped resource folder, the shipped themes, generated photos), a
// scratch home with the application object over it (settings, path manager, output records, the
// shipped English texts and default skin of the program folder), a fake main window that
// records what the commands ask of it, and the commands themselves. The message boxes and file
// dialogs are answered from their queues.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "ProjectFixture.h"
#include "core/App.h"
#include "shell/ProjectCommands.h"
#include "vcltest/QtPrinters.h"

namespace shelltest {

// The main window as the commands see it: its handle is the core fixture's owner window, its
// caption a text, and every page call is recorded ("ShowPage 1", "PausePlayer", ...).
class TFakeWindow : public TProjectWindow {
public:
    HWND handle = nullptr;
    bool enabled = true;
    bool visible = true;
    bool modalFormOpen = false;
    bool makePageVisible = false;
    QString caption;
    int captionChanges = 0;
    TKQProj* pagesProject = nullptr;
    QStringList calls;

    HWND WindowHandle() override { return handle; }
    bool WindowEnabled() override { return enabled; }
    bool WindowVisible() override { return visible; }
    bool ModalFormOpen() override { return modalFormOpen; }
    QString WindowCaption() override { return caption; }
    void SetWindowCaption(const QString& text) override;
    void BringWindowToFront() override { calls << QStringLiteral("BringWindowToFront"); }
    void SetPagesProject(TKQProj* project) override { pagesProject = project; }
    void ShowPage(int page) override { calls << QStringLiteral("ShowPage %1").arg(page); }
    void ShowThemesTab() override { calls << QStringLiteral("ShowThemesTab"); }
    void DemoteProjectTheme() override { calls << QStringLiteral("DemoteProjectTheme"); }
    bool MakePageVisible() override { return makePageVisible; }
    void PausePlayer() override { calls << QStringLiteral("PausePlayer"); }
    void TakeSnapshot() override { calls << QStringLiteral("TakeSnapshot"); }
    void HideSnapshot() override { calls << QStringLiteral("HideSnapshot"); }
    void CloseTextEditor() override { calls << QStringLiteral("CloseTextEditor"); }
};

class ShellProjectsTest : public coretest::ProjectFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A project file of the theme with these photos, written by the core's own save (made before
    // the commands hold a project: the process has one project service).
    QString SavedProject(const QString& name, const QStringList& photos);
    // A new project of the commands with the theme opened and one photo, modified.
    void ModifiedThemeProject();
    // The texts of the message boxes answered so far.
    static QStringList MessageTexts();
    // The text of the language key, formatted with the argument when one is given.
    static QString Text(const char* key, const QString& argument = {});
    // Closes the error list once it shows and keeps the texts it listed.
    static void AnswerErrorList(QStringList& listed);

    TFakeWindow window;
    std::unique_ptr<TApp> app;
    std::unique_ptr<TProjectCommands> commands;
};

}  // namespace shelltest
