// TfraTheme: the main window's first page. Three thumbnail boards: the installed themes
// (qvTheme), the themes the online service offers that are not installed yet (qvOnline, on a
// panel that slides down over the right of qvTheme) and the user's saved projects (qvProject, the
// page's second tab, "My Creation"). From here the user starts a project from a theme or switches
// the open project to another theme, watches a theme's sample video, downloads and installs
// online themes, reopens saved projects and deletes them.
//
// The page keeps the themes' order and the service's data for them in the data folder's
// "ResourceConfig.xml" (ThemeList, then ProjectList). A theme item is installed when its
// template opens (TKQTemplateResource::IsValid); an online item's Progress is its package's
// download percentage, -1 while none runs.
//
// The page talks to the main window only through its handle (Application's main form):
// WM_NEWPROJECT before a project is replaced, WM_SHOWMAKEPAGE once a theme or project is ready.
// It never includes the window. Main thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "core/ResourceConfig.h"
#include "kqcontrols/KQBaseFrame.h"
#include "theme/PackageStager.h"
#include "views/BoardThumbs.h"
#include "views/QuelView.h"

class TAction;
class TActionList;
class TBasicAction;
class TKQLabel;
class TKQPanel;
class TKQProj;
class TKQScrollBar;
class TKQSkinButton;
class TKQSkinImage;
class TKQTemplateResource;
class TMenuItem;
class TPopupMenu;
class TSampleMgr;
class TThemeItem;
class TThemeMgr;
class TTimer;

// The item buttons' tags.
inline constexpr int kThemeUseBtn = 1;        // qvTheme: use the theme
inline constexpr int kThemePlayBtn = 2;       // qvTheme, qvOnline: the sample video
inline constexpr int kOnlineDownloadBtn = 1;  // qvOnline: download, or stop the download
inline constexpr int kProjectReEditBtn = 1;   // qvProject: reopen
inline constexpr int kProjectDeleteBtn = 2;   // qvProject: delete

// How far the online panel moves per tick, and how much of it stays in view when collapsed.
inline constexpr int kOnlineSlideStep = 20;
inline constexpr int kOnlineCollapsedShown = 21;
// After a failed package download the connection is checked this many times, once a tick.
inline constexpr int kConnectionChecks = 10;
inline constexpr int kConnectionCheckMs = 100;

// The usage-event key of a theme name: blanks removed, lower case, "'" and "&" removed, every
// "birthday" made "dirthday".
QString MakeUsageKey(const QString& name);

class TfraTheme : public TfraBase {
    Q_OBJECT
public:
    explicit TfraTheme(TComponent* owner);
    ~TfraTheme() override;

    // The main window's open project (not owned); may be null.
    void SetProject(TKQProj* project) { m_project = project; }
    TKQProj* Project() const { return m_project; }
    // 0 the themes tab, 1 the saved projects.
    int Page() const { return m_page; }
    void SetPage(int page);
    // The open project's theme leaves qvTheme for qvOnline (after the project failed to open).
    void DemoteProjectTheme();

    TThemeMgr* ThemeMgr() const { return m_themeMgr.get(); }
    TSampleMgr* SampleMgr() const { return m_sampleMgr.get(); }
    TResourceList* ThemeList() const { return m_themeList.get(); }
    TResourceList* ProjectList() const { return m_projectList.get(); }
    TResourceConfig* Config() const { return m_config.get(); }
    // The theme of a resource item, or null.
    static TKQTemplateResource* ThemeOf(const TResourceItem* item);
    // The item's display name in the program's default language.
    static QString DisplayName(const TResourceItem* item);
    // Whether the online panel is expanded (btnDown's Tag 1) and its slide has ended.
    bool OnlineExpanded() const;
    bool OnlineSliding() const;

    // Makes the page use the theme of the selected qvTheme item (or, with none selected and a
    // theme already in the project, just shows the make page).
    void UseSelectedTheme();
    // Reopens the selected saved project (or shows the make page of the open one).
    void ReEditSelectedProject();
    // Deletes the saved project of a qvProject item, with the rules of the page.
    void DeleteProjectItem(TQuelItem* item);
    // Clicks button `tag` of a board item, as the mouse does.
    void ClickItemButton(TQuelView* board, TQuelItem* item, int tag);

    // The handlers the form file names.
    void btnThemeClick(TObject* sender);
    void btnProjectClick(TObject* sender);
    void tmrDownTimer(TObject* sender);
    void actUseExecute(TObject* sender);
    void actUseUpdate(TObject* sender);
    void actNextBtnExecute(TObject* sender);
    void actNextBtnUpdate(TObject* sender);
    void actOnlineExecute(TObject* sender);
    void actOnlineUpdate(TObject* sender);
    void actDownloadExecute(TObject* sender);
    void actDownloadUpdate(TObject* sender);
    void actDownLoadAllExecute(TObject* sender);
    void actDownLoadAllUpdate(TObject* sender);
    void actCancelExecute(TObject* sender);
    void actCancelUpdate(TObject* sender);
    void actCancelAllExecute(TObject* sender);
    void actCancelAllUpdate(TObject* sender);
    void actReEditExecute(TObject* sender);
    void actReEditUpdate(TObject* sender);
    void actReEditBtnExecute(TObject* sender);
    void actReEditBtnUpdate(TObject* sender);
    void actDeleteExecute(TObject* sender);
    void actDeleteUpdate(TObject* sender);
    void actDeleteAllExecute(TObject* sender);
    void actDeleteAllUpdate(TObject* sender);
    void qvProjectKeyDown(TObject* sender, WORD& key, TShiftState shift);

    TKQPanel* pnlBtnBack = nullptr;
    TKQSkinButton* btnTheme = nullptr;
    TKQSkinButton* btnProject = nullptr;
    TKQPanel* pnlDownBack = nullptr;
    TKQSkinButton* btnDown = nullptr;
    TKQSkinImage* imgDown = nullptr;
    TKQLabel* lblDown = nullptr;
    TKQSkinImage* ImgBackBar = nullptr;
    TKQPanel* pnlTheme = nullptr;
    TQuelView* qvTheme = nullptr;
    TKQScrollBar* sbTheme = nullptr;
    TKQPanel* pnlOnline = nullptr;
    TQuelView* qvOnline = nullptr;
    TKQScrollBar* sbOnline = nullptr;
    TKQSkinButton* btnDownloadAll = nullptr;
    TKQSkinButton* btnNext = nullptr;
    TKQPanel* pnlProject = nullptr;
    TQuelView* qvProject = nullptr;
    TKQScrollBar* sbProject = nullptr;
    TKQSkinButton* btnReEdit = nullptr;
    TTimer* tmrDown = nullptr;
    TActionList* alTheme = nullptr;
    TAction* actDownload = nullptr;
    TAction* actDownLoadAll = nullptr;
    TAction* actCancel = nullptr;
    TAction* actCancelAll = nullptr;
    TAction* actOnline = nullptr;
    TAction* actUse = nullptr;
    TAction* actReEdit = nullptr;
    TAction* actDelete = nullptr;
    TAction* actDeleteAll = nullptr;
    TAction* actNextBtn = nullptr;
    TAction* actReEditBtn = nullptr;
    TPopupMenu* pmTheme = nullptr;
    TPopupMenu* pmProject = nullptr;
    TPopupMenu* pmOnline = nullptr;

protected:
    void InitFrame() override;
    void FrameShow() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_ITEMNOTIFY, mfPrivate, WMItemNotify)
    MESSAGE_HANDLER(WM_LANGUAGECHANGED, mfWindow, WMLanguageChanged)
    END_MESSAGE_MAP(TfraBase)

private:
    void WMItemNotify(TMessage& message);
    void WMLanguageChanged(TMessage& message);

    // Set-up.
    void AddThemes();
    void AddProjects();
    void FillThemeBoards();
    void FillProjectBoard();
    void BindBoardEvents();
    // A board item for a resource item, with its buttons.
    TQuelItem* AddThemeItem(TResourceItem* item);
    TQuelItem* AddOnlineItem(TResourceItem* item);
    TQuelItem* AddProjectItem(TResourceItem* item);
    void AddThemeButtons(TQuelView* board, TQuelItem* item);
    // The board item showing a resource item, searched from the last; null when none.
    static TQuelItem* FindBoardItem(TQuelView* board, const TResourceItem* item);
    static TResourceItem* ResourceOf(const TQuelItem* item);
    // The selected item of a board and its resource item, or null.
    static TResourceItem* SelectedResource(TQuelView* board);
    void RenumberThemes();
    void SaveConfig();
    HWND MainWindow() const;
    // Disables the main window, sends it WM_SHOWMAKEPAGE and enables it again.
    void ShowMakePage();

    // Board events.
    void qvThemeDrawItem(TObject* sender, TQuelItem* item, const TRect& rect);
    void qvThemeItemBtnClk(TObject* sender, TQuelItem* item, int tag);
    void qvThemeItemBtnPartId(TObject* sender, TQuelItem* item, int& partId, int tag);
    void qvThemeItemBtnShowHint(TObject* sender, TQuelItem* item, QString& hint, int tag);
    void qvThemeItemBtnVisible(TObject* sender, TQuelItem* item, bool& visible, int tag);
    void qvThemeItemBtnDrawText(TObject* sender, TQuelItem* item, QString& text, int tag);
    void qvThemeDblClick(TObject* sender, TQuelItem* item);
    void qvThemeResize(TObject* sender);
    void qvOnlineItemBtnClk(TObject* sender, TQuelItem* item, int tag);
    void qvOnlineItemBtnDrawText(TObject* sender, TQuelItem* item, QString& text, int tag);
    void qvProjectDrawItem(TObject* sender, TQuelItem* item, const TRect& rect);
    void qvProjectItemBtnClk(TObject* sender, TQuelItem* item, int tag);
    void qvProjectItemBtnPartId(TObject* sender, TQuelItem* item, int& partId, int tag);
    void qvProjectItemBtnShowHint(TObject* sender, TQuelItem* item, QString& hint, int tag);
    void qvProjectItemBtnDrawText(TObject* sender, TQuelItem* item, QString& text, int tag);
    void qvProjectDblClick(TObject* sender, TQuelItem* item);

    // Themes in use.
    bool UseTheme(TResourceItem* item);
    // The theme's sample video in the sample window; its use answer uses (qvTheme) or, after a
    // question, downloads (qvOnline) the theme.
    void PlaySample(TQuelView* board, TQuelItem* item);
    // Projects.
    bool LoadProject(const QString& path);
    void DeleteProject(TQuelItem* item);
    bool ConfirmDeleteProject();
    // Online panel.
    void PlaceOnlinePanel();
    int OnlineEndTop() const;
    // No theme card lies under the online panel: while it is expanded or sliding the cards fill
    // the width left of it, once collapsed they start below its strip.
    void KeepCardsClear();

    // Online themes.
    void CreateOnlineItems();
    // A theme item and a sample item for each ThemeList item, from its saved web data.
    void FillOnlineItems();
    // Starts or stops the package download of a qvOnline item.
    void ToggleDownload(TQuelItem* item);
    // The Internet connection, or a service on this machine.
    bool ConnectionAvailable() const;
    // The folder downloaded themes are installed in, with a trailing "/".
    QString TemplatesFolder() const;
    // The ThemeList item of a template GUID (ASCII case ignored), or null.
    TResourceItem* ThemeResource(const QString& key) const;
    void RepaintOnline(const TResourceItem* item);
    void ThemeLoaded(TObject* sender, TThemeItem* theme);
    void ItemState(TObject* sender, TThemeItem* theme, std::uint8_t stage, std::uint8_t status);
    void ThemeProgress(TObject* sender, TThemeItem* theme, std::uint8_t stage,
                       std::int32_t position, std::int32_t total);
    void ThumbnailArrived(TThemeItem* theme, TResourceItem* item);
    // Draws the item's thumbnail stretched over `rect` of the cell when it is at hand; its file
    // is decoded off the main thread first (the cell paints again when it arrives).
    bool DrawThumbnail(TQuelItem* item, TResourceItem* resource, const TRect& rect);
    // A downloaded package is staged off the main thread; PackageStaged swaps it in.
    void PackageArrived(TThemeItem* theme);
    void PackageStaged(TPackageStager::Job& job);
    // After a failed package download: ten checks of the connection, one per tick.
    void StartConnectionChecks();
    void ConnectionCheckTick(TObject* sender);

    TKQProj* m_project = nullptr;
    std::unique_ptr<TResourceList> m_themeList;
    std::unique_ptr<TResourceList> m_projectList;
    std::unique_ptr<TResourceConfig> m_config;
    std::unique_ptr<TThemeMgr> m_themeMgr;
    std::unique_ptr<TSampleMgr> m_sampleMgr;
    std::unique_ptr<TPackageStager> m_stager;
    // The boards' thumbnail files are decoded off the main thread.
    std::unique_ptr<TBoardThumbs> m_thumbs = std::make_unique<TBoardThumbs>();
    int m_page = 0;
    bool m_downloadingAll = false;
    bool m_deletingAll = false;
    TTimer* m_checkTimer = nullptr;
    int m_checksLeft = 0;
};
