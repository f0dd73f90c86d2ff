// The main window's project commands: the open project (TKQProj, owned here and replaced for
// every new or opened project), new, open, open recent, save and save as with the save-changes
// question and the missing-file checks, the two project messages other windows send, the
// window's caption and the enabled state of the save actions.
//
// The main window owns one TProjectCommands and forwards its actions and messages to it; what the
// commands need of the window (its handle and state, its caption, its pages) they ask through
// TProjectWindow, which the window implements (tests give a fake one). The application object
// (App) with its path manager and output records must exist. Main thread only; a project load
// runs on the wait window's worker meanwhile.
#pragma once

#include <QString>
#include <memory>

#include "core/MainWindowMessages.h"
#include "vcl/Handles.h"

class TComponent;
class TKQProj;
class TMenuItem;
class TObject;
struct TSaveFileRequest;

// What the project commands need of the main window. The page calls reach the page frames that
// exist and do nothing for the others.
class TProjectWindow {
public:
    virtual ~TProjectWindow() = default;

    virtual HWND WindowHandle() = 0;
    virtual bool WindowEnabled() = 0;
    virtual bool WindowVisible() = 0;
    // A modal form (a dialog) is open over the window.
    virtual bool ModalFormOpen() = 0;
    virtual QString WindowCaption() = 0;
    virtual void SetWindowCaption(const QString& caption) = 0;
    virtual void BringWindowToFront() = 0;

    // Hands the new project to the three pages.
    virtual void SetPagesProject(TKQProj* project) = 0;
    // 0 the theme page, 1 the make page, 2 the output page.
    virtual void ShowPage(int page) = 0;
    // The theme page goes back from its saved-projects tab to its themes tab.
    virtual void ShowThemesTab() = 0;
    // The theme of the project that failed to open leaves the installed list.
    virtual void DemoteProjectTheme() = 0;
    // The make page: visible, its preview, its still picture during a load, its caption editor.
    virtual bool MakePageVisible() = 0;
    virtual void PausePlayer() = 0;
    virtual void TakeSnapshot() = 0;
    virtual void HideSnapshot() = 0;
    virtual void CloseTextEditor() = 0;
};

// The first "<INF_Project> <n>" (n = 1, 2, ...) that names no project file in the folder.
QString NextProjectName(const QString& folder);

class TProjectCommands {
public:
    explicit TProjectCommands(TProjectWindow& window);
    ~TProjectCommands();
    TProjectCommands(const TProjectCommands&) = delete;
    TProjectCommands& operator=(const TProjectCommands&) = delete;

    // The open project; none before the first NewProjectObject.
    TKQProj* Project() const { return m_project.get(); }

    // Replaces the project by a new one owned by the window and hands it to the pages.
    void NewProjectObject();
    // A new project on the theme page, with the output texts reset.
    void NewProject();
    // True when the caller may go on: nothing to save, or the user answered No, or Yes and the
    // save succeeded.
    bool SaveChangesCheck();
    bool SaveProject();
    bool SaveProjectAs();
    // Opens the project file behind the wait window.
    void LoadProj(const QString& path);
    // The open command: asks for a project file and opens it.
    void OpenProject();

    // WM_OPENPROJECTFILE: lParam is an atom of the path, read and deleted here.
    void OpenProjectFileMessage(TMessage& message);
    // WM_NEWPROJECT: a new project object, or result 1 when the user keeps the open one.
    void NewProjectMessage(TMessage& message);
    // WM_PROJECTCHANGED: marks the project modified once.
    void ProjectChangedMessage();

    // Refills the recent-projects menu with items that open their project.
    void FillRecentMenu(TMenuItem* menu, TComponent* owner);
    // A recent-projects item was clicked.
    void OpenRecentClick(TObject* sender);

    // The window caption: the program's name, the project's path or "untitled", and " *" while
    // the project has changes to save.
    void RefreshCaption();
    QString Caption() const;
    // The save action is enabled while the project is modified, save as while it has a theme.
    bool CanSave() const;
    bool CanSaveAs() const;

private:
    void PausePreview();
    void Warn(const QString& text);
    // The save dialog until it gives a valid name; the path with the project extension, or
    // empty when cancelled.
    QString AskSavePath();
    // Where the save dialog starts and the name it proposes: a saved project's own folder and
    // name (without the project extension), else the projects folder and its next free
    // "Project N".
    void ProposeSaveName(TSaveFileRequest& request) const;
    // Whether the user lets the save replace the existing file at `path`.
    bool ConfirmReplace(const QString& path);
    bool SaveAs(const QString& path);
    // `saved`, after telling the user why a save failed (the full disk when that was the cause).
    bool Saved(bool saved);
    // Reads `path` into the project on another thread behind the wait window.
    bool LoadInBackground(const QString& path);
    void LoadFailed();
    void Loaded(const QString& path);

    TProjectWindow& m_window;
    std::unique_ptr<TKQProj> m_project;
    // While a load fills the project on another thread, the idle updates leave it alone.
    bool m_loading = false;
};
