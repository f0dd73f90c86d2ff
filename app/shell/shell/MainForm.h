// TfrmKQMain: the program's one main window. A skinned, self-drawn form (skin item "MainForm")
// whose layout comes from its form file: the title row (file button, title, save and help
// buttons, the minimise, maximise and close buttons), two background bands drawn from skin item
// "pbBkgnd", the guide picture of the current step, the "Follow us" strip and the page area
// holding the three pages (TMainPage: themes, make, output), one of them visible. It owns the
// open project through its project commands (TProjectCommands, to which it is the
// TProjectWindow) and the dimming overlay (TfrmMask), keeps the file and help menus and the action
// list, and answers the program's messages:
//
//   1725 WM_PROJECTCHANGED   marks the project modified (once)
//   1726 WM_AFTERSHOW        shows "Check for Update..." only while live update is enabled, and
//                            then, with automatic updates on, runs the automatic update check
//   1729 WM_REFRESHCAPTION   the caption follows the project
//   1730 WM_NEWPROJECT       a new project after the save question (result 1 when refused)
//   1731 WM_OPENPROJECTFILE  opens the project file of the atom in lParam
//   1745-1747                shows the theme, make or output page
//   1748 WM_SHOWMASK         the overlay covers the window
//   1749 WM_HIDEMASK         the overlay hides
//   WM_FORMTRANSLATED        the caption is rebuilt after a translation
//   WM_SYSCOMMAND            ignored while the window is disabled; a restore is ignored while
//                            another form is active
//
// The form's Caption is its window title; the self-drawn frame draws no system title, so the
// header shows the same text (lblCaption, between the save and the help buttons). The title row,
// the header's rows above the background band, acts as a title bar: a press on it moves the
// window and a double click maximises or restores it, on its empty places as on the caption and
// the title picture. The smallest size, the smallest page area with the page margins and the
// frame, becomes the form's constraints once the window has its frame (before that the form is
// only its client area) and the window's minimum size, which the window manager keeps while the
// user sizes it.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/KQProj.h"
#include "core/MainWindowMessages.h"
#include "core/SingleInstance.h"
#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQSkinImage.h"
#include "shell/MainPage.h"
#include "shell/ProjectCommands.h"
#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"

class TfrmMask;

inline constexpr UINT WM_REFRESHCAPTION = 1729;

// The page area's distance from the client's left and top, and what its width and height leave
// of the client's.
inline constexpr int kPageLeft = 12;
inline constexpr int kPageTop = 73;
inline constexpr int kPageWidthLess = 25;
inline constexpr int kPageHeightLess = 62;
// The rows of the guide picture that show its three step marks, the rule they stand on and the
// current step's bar on it; a page leaves them free.
inline constexpr int kGuideMarkRows = 48;
// The smallest page area that shows every page whole below the guide's marks: the output page's
// area (900 x 539, centred above the Back and Create buttons of its guide band) starts below the
// rule (26 rows into the page) and ends above the buttons.
inline constexpr int kSmallestPageWidth = 900;
inline constexpr int kSmallestPageHeight = 617;
// The "Follow us" strip's distance above the bottom of the page it sits in.
inline constexpr int kFollowPanelBottom = 18;
// The header's caption keeps this distance from the save button on its left and the help
// button on its right.
inline constexpr int kCaptionGap = 12;

class TfrmKQMain : public TSkinForm, public TProjectWindow {
    Q_OBJECT
public:
    // Made with its form file (CreateSkinned or Application->CreateForm).
    explicit TfrmKQMain(TComponent* owner);
    ~TfrmKQMain() override;

    // Leaves the current page (the make page's LeavePage, the output page's SaveSettings),
    // enters `page` (the make and output pages take the project), shows exactly its frame,
    // gives imgGuide the page's picture, moves the "Follow us" strip into the page and repaints.
    void ShowPage(int page) override;
    int CurrentPage() const { return m_currentPage; }
    // The page of a number, or null when it has none.
    TMainPage* Page(int page) const;
    // The open project and the commands on it.
    TProjectCommands* Commands() const { return m_commands.get(); }
    TKQProj* Project() const { return m_commands->Project(); }
    // The window state, changed with the window's updates suspended meanwhile.
    void SetWindowStateLocked(TWindowState state);
    TfrmMask* Mask() const { return m_mask.get(); }

    // The window as the project commands see it.
    HWND WindowHandle() override { return Handle(); }
    bool WindowEnabled() override;
    bool WindowVisible() override { return Showing(); }
    bool ModalFormOpen() override;
    QString WindowCaption() override { return Caption(); }
    void SetWindowCaption(const QString& caption) override { SetCaption(caption); }
    void BringWindowToFront() override;
    // Hands the project to every page.
    void SetPagesProject(TKQProj* project) override;
    // The theme page goes back from its saved-projects tab to its themes tab.
    void ShowThemesTab() override;
    // The theme page moves the theme of a project that failed to load out of its installed list.
    void DemoteProjectTheme() override;
    // The make page's steps: whether it is visible, its preview paused, its still picture while
    // the project changes, its caption editor closed.
    bool MakePageVisible() override;
    void PausePlayer() override;
    void TakeSnapshot() override;
    void HideSnapshot() override;
    void CloseTextEditor() override;

    // The skinned form's frame invalidation: the whole client area is redrawn, erased.
    void InvalidateNC() override;

    // The handlers the form file names.
    void SkinFormCreate(TObject* sender);
    void SkinFormShow(TObject* sender);
    void SkinFormCloseQuery(TObject* sender, bool& canClose);
    void SkinFormDestroy(TObject* sender);
    void SkinFormResize(TObject* sender);
    void SkinFormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void SkinFormDblClick(TObject* sender);
    bool SkinFormHelp(WORD command, std::intptr_t data, bool& callHelp);
    void SkinFormShortCut(TMessage& message, bool& handled);
    void SkinFormLoadSkin(TObject* sender);
    void btnCloseClick(TObject* sender);
    void btnMaxClick(TObject* sender);
    void btnMinClick(TObject* sender);
    void btnFileClick(TObject* sender);
    void btnHelpClick(TObject* sender);
    void pbBkgndPaint(TObject* sender);
    void pbBkgnd2Paint(TObject* sender);
    void pmFilesPopup(TObject* sender);
    void alMainUpdate(TBasicAction* action, bool& handled);
    void actNewProjExecute(TObject* sender);
    void actOpenExecute(TObject* sender);
    void actSaveProjExecute(TObject* sender);
    void actSaveProjUpdate(TObject* sender);
    void actSaveAsExecute(TObject* sender);
    void actSaveAsUpdate(TObject* sender);
    void actExitExecute(TObject* sender);
    void actOnlineHelpExecute(TObject* sender);
    void actSupportExecute(TObject* sender);
    void actSocialExecute(TObject* sender);
    void actReviewExecute(TObject* sender);
    void actThemePageExecute(TObject* sender);
    void actFacebookExecute(TObject* sender);
    void actTwitterExecute(TObject* sender);
    void actOpenRecentExecute(TObject* sender);
    void actSettingsExecute(TObject* sender);
    // The manual update check.
    void actUpdateExecute(TObject* sender);
    void actAboutExecute(TObject* sender);
    void actWelcomeExecute(TObject* sender);

    TPaintBox* pbBkgnd = nullptr;
    TPaintBox* pbBkgnd2 = nullptr;
    TKQSkinImage* imgGuide = nullptr;
    TKQSkinImage* imgTitle = nullptr;
    TKQSkinButton* btnClose = nullptr;
    TKQSkinButton* btnMax = nullptr;
    TKQSkinButton* btnMin = nullptr;
    TKQSkinButton* btnFile = nullptr;
    TKQSkinButton* btnSave = nullptr;
    TKQSkinButton* btnHelp = nullptr;
    TKQPanel* pnlWebBack2 = nullptr;
    TKQLabel* lblVisit = nullptr;
    TKQSkinButton* btnFacebook = nullptr;
    TKQSkinButton* btnTwitter = nullptr;
    TKQLabel* lblCaption = nullptr;
    TActionList* alMain = nullptr;
    TAction* actNewProj = nullptr;
    TAction* actOpen = nullptr;
    TAction* actSaveProj = nullptr;
    TAction* actSaveAs = nullptr;
    TAction* actOpenRecent = nullptr;
    TAction* actSettings = nullptr;
    TAction* actExit = nullptr;
    TAction* actOnlineHelp = nullptr;
    TAction* actSupport = nullptr;
    TAction* actSocial = nullptr;
    TAction* actReview = nullptr;
    TAction* actWelcome = nullptr;
    TAction* actThemePage = nullptr;
    TAction* actUpdate = nullptr;
    TAction* actAbout = nullptr;
    TAction* actFacebook = nullptr;
    TAction* actTwitter = nullptr;
    TPopupMenu* pmFiles = nullptr;
    TMenuItem* miNewProj = nullptr;
    TMenuItem* miOpen = nullptr;
    TMenuItem* miSaveProj = nullptr;
    TMenuItem* miSaveAs = nullptr;
    TMenuItem* miOpenRecent = nullptr;
    TMenuItem* miSettings = nullptr;
    TMenuItem* miExit = nullptr;
    TPopupMenu* pmHelp = nullptr;
    TMenuItem* miOnlineHelp = nullptr;
    TMenuItem* miSupport = nullptr;
    TMenuItem* miSocial = nullptr;
    TMenuItem* miReview = nullptr;
    TMenuItem* miWelcome = nullptr;
    TMenuItem* miThemePage = nullptr;
    TMenuItem* miUpdate = nullptr;
    TMenuItem* miAbout = nullptr;

protected:
    // The window, once made with its frame, takes the minimum size.
    void CreateWnd() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_PROJECTCHANGED, mfWindow, WMProjectChanged)
    MESSAGE_HANDLER(WM_AFTERSHOW, mfWindow, WMAfterShow)
    MESSAGE_HANDLER(WM_REFRESHCAPTION, mfWindow, WMRefreshCaption)
    MESSAGE_HANDLER(WM_NEWPROJECT, mfWindow, WMNewProject)
    MESSAGE_HANDLER(WM_OPENPROJECTFILE, mfWindow, WMOpenProjectFile)
    MESSAGE_HANDLER(WM_SHOWTHEMEPAGE, mfWindow, WMShowPage)
    MESSAGE_HANDLER(WM_SHOWMAKEPAGE, mfWindow, WMShowPage)
    MESSAGE_HANDLER(WM_SHOWOUTPUTPAGE, mfWindow, WMShowPage)
    MESSAGE_HANDLER(WM_SHOWMASK, mfWindow, WMShowMask)
    MESSAGE_HANDLER(WM_HIDEMASK, mfWindow, WMHideMask)
    MESSAGE_HANDLER(WM_FORMTRANSLATED, mfToolkit, WMFormTranslated)
    MESSAGE_HANDLER(WM_SYSCOMMAND, mfWindow, WMSysCommand)
    MESSAGE_HANDLER(CM_TEXTCHANGED, mfWindow, CMTextChanged)
    END_MESSAGE_MAP(TSkinForm)

private:
    void WMProjectChanged(TMessage& message);
    void WMAfterShow(TMessage& message);
    void WMRefreshCaption(TMessage& message);
    void WMNewProject(TMessage& message);
    void WMOpenProjectFile(TMessage& message);
    void WMShowPage(TMessage& message);
    void WMShowMask(TMessage& message);
    void WMHideMask(TMessage& message);
    void WMFormTranslated(TMessage& message);
    void WMSysCommand(TMessage& message);
    void CMTextChanged(TMessage& message);

    void CreatePages();
    void PlaceFollowPanel(TMainPage* page);
    // The header's caption fills the room between the save and the help buttons, whatever
    // their captions' widths.
    void PlaceCaption();
    // Runs a step of the make page when it exists.
    void OnMakePage(void (TMainPage::*step)());
    // The minimum size as the form's constraints and the window's minimum size.
    void ApplySizeLimits();
    // Whether a press of `sender` (the form or a control of the title row) at `y`, in the
    // sender's coordinates, lies in the title row.
    bool InTitleRow(TObject* sender, int y);
    // Draws `part`'s state 0 into the box at each x of the row, `top` pixels down.
    void PaintRow(TPaintBox* box, int part, int firstX, int gap, int top);
    // Opens a web page in the user's browser; when nothing can open it, a warning says why.
    void OpenWebPage(const QString& address);

    int m_currentPage = kThemePage;
    std::array<std::unique_ptr<TMainPage>, kPageCount> m_pages;
    std::unique_ptr<TfrmMask> m_mask;
    std::array<TSkinItemPart*, 3> m_bkgndParts{};
    // The open project goes with the window, after the destroy handler freed the pages.
    std::unique_ptr<TProjectCommands> m_commands;
};

// Whether a modal form is open (shown modally and still showing).
bool AnyModalFormOpen();
