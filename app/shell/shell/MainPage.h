// TMainPage: one page of the main window (0 the themes, 1 the make page, 2 the output page), as
// the window sees it. The window (TfrmKQMain) makes the pages at creation through the factories
// registered for their numbers, shows exactly one of them in its page area, hands each the open
// project, and calls the page's steps where the window's own work needs them. A step a page has
// no use for does nothing. A page number without a registered factory has no page: the window
// then shows its own background there.
#pragma once

#include <functional>
#include <memory>

class TfrmKQMain;
class TKQProj;
class TWinControl;

// The page numbers.
inline constexpr int kThemePage = 0;
inline constexpr int kMakePage = 1;
inline constexpr int kOutputPage = 2;
inline constexpr int kPageCount = 3;

class TMainPage {
public:
    virtual ~TMainPage() = default;

    // The frame shown in the window's page area (a child of the window).
    virtual TWinControl* Frame() = 0;
    // The window's open project, after every new or opened project and when the page is
    // entered (make and output pages).
    virtual void SetProject(TKQProj* project) = 0;

    // Leaving the page (the make page).
    virtual void LeavePage() {}
    // Leaving the page: its settings are stored (the output page).
    virtual void SaveSettings() {}
    // The preview stops where it is (the make page).
    virtual void PausePlayer() {}
    // The preview keeps showing its current picture while the project changes, until
    // HideSnapshot (the make page).
    virtual void TakeSnapshot() {}
    virtual void HideSnapshot() {}
    // The caption text editor closes, committing its text (the make page).
    virtual void CloseTextEditor() {}
    // The music pop-up hides (the make page).
    virtual void HideMusicPanel() {}
    // The page's own tab (the theme page: 0 the themes, 1 the saved projects).
    virtual int Page() const { return 0; }
    virtual void SetPage(int) {}
    // The theme of a project that failed to load moves out of the installed list (the theme
    // page).
    virtual void DemoteProjectTheme() {}
};

// Makes the page of a number for the window (its frame parented to the window).
using TMainPageFactory = std::function<std::unique_ptr<TMainPage>(TfrmKQMain& window)>;

// The factory of a page number (0-2); an empty one removes it. Windows made afterwards use it.
void RegisterMainPage(int page, TMainPageFactory factory);
// The factory of a page number, or an empty one.
const TMainPageFactory& MainPageFactory(int page);
