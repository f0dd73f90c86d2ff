// TfraMake: the make page, the second of the main window's pages. The user fills the theme's
// storyboard with photos and videos, adds captions, edits, deletes, reorders and mutes clips,
// changes the background music and its volume, watches the preview and goes on to the output
// page. The page binds the storyboard (TQuelBoard) to the open project (TKQProj, not owned): each
// cell holds a TKQClip wrapper the page made and frees when the cell goes. It owns the embedded
// preview player (TfraPlayer) and reaches the media and caption editors through its editor hooks
// (TMakeEditors); until they are installed, editing and caption text stay disabled.
//
// The main window hands the page the project (SetProject), switches away (LeavePage) and calls a
// few steps (PausePlayer, TakeSnapshot, HideSnapshot, HideMusicPanel, CloseTextEditor). The page
// sends the page and overlay messages (core/MainWindowMessages.h) to the application's main form.
//
// Adding media keeps the window alive: the project's AddMediaFiles runs on a worker thread while
// the progress window shows; progress reaches the main thread queued, and at most every 250 ms
// the worker waits while the page rebuilds the storyboard from what was added so far (the
// project is only touched from the main thread while the worker waits). Main thread only.
//
// Thumbnails come from the page's thumbnail worker (TClipThumbs): a cell without one shows its
// empty face and queues its build; the cells in view are queued at each layout, and requests of
// cells out of view or gone are dropped. While media are added the thumbnail worker is paused
// and builds only in the turn the adding worker lends it right after each storyboard refresh
// (at most kThumbTurnMs), so only one of the two is inside the engine at a time; the refresh
// keeps the thumbnails of the clips that were already shown.
#pragma once

#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "kqcontrols/KQBaseFrame.h"
#include "vcl/ActnList.h"
#include "vcl/Menus.h"

struct IAddClipsParams;
class TfraPlayer;
class QImage;
class TClipThumbs;
class TKQButton;
class TKQClip;
class TKQLabel;
class TKQPanel;
class TKQProj;
class TKQScrollBar;
class TKQSkinButton;
class TKQVideoTrackBar;
class TQuelBoard;
class TQuelClip;
class TSkinImageList;

// The media and caption editors as the make page calls them.
struct TMakeEditors {
    // Runs the media editor modally on the storyboard and the cell's clip; true when it left a
    // clip changed. It may raise.
    std::function<bool(TQuelBoard* board, TKQClip* clip)> ShowMediaEditor;
    // Opens the caption text editor for the clip at the screen point (x, y), its texts at most
    // `limit` characters long.
    std::function<void(TfraPlayer* player, TKQClip* clip, TQuelBoard* board, int limit, int x,
                       int y)>
        ShowTextEditor;
};

class TfraMake : public TfraBase {
    Q_OBJECT
public:
    // How often at most the adding worker waits while the storyboard shows what was added.
    static constexpr int kAddRefreshMs = 250;
    // How long a selection change waits at most for the player's report of its seek.
    static constexpr int kSeekWaitMs = 1000;
    // The step of that wait.
    static constexpr int kSeekWaitStepMs = 50;
    // The longest turn the adding worker lends the thumbnail worker after each refresh.
    static constexpr int kThumbTurnMs = 100;
    // The frame's window timer that focuses the storyboard after the page shows.
    static constexpr std::uintptr_t kFocusTimerId = 1;

    explicit TfraMake(TComponent* owner);
    ~TfraMake() override;

    // ---- called by the main window ----
    void SetProject(TKQProj* project);
    void LeavePage();
    void PausePlayer();
    void TakeSnapshot();
    void HideSnapshot();
    void HideMusicPanel();
    // Closes the caption text editor (the top-level form of class "TfrmEditText"), which commits
    // its text.
    void CloseTextEditor();

    // ---- the page's own steps ----
    TKQProj* Project() const { return m_project; }
    TfraPlayer* Player() const { return m_player; }
    TClipThumbs* Thumbs() const { return m_thumbs.get(); }
    int GetInsertIndex() const;
    void RebuildStoryboard();
    void UpdateStoryboardInfo();
    // The player's position callback (seconds): selects the cell that shows there, silently.
    void SyncSelectionToPosition(TObject* sender, double position, double duration);
    // Adds the files at the insertion index (see the header comment); nothing for none.
    void AddMediaFiles(const QStringList& files);
    void ShowMusicName();
    void ShowMusicPanel();
    bool Expanded() const { return m_expanded; }

    // The editors; until both are set, actEdit and actAddText stay disabled.
    TMakeEditors Editors;
    // Adds the listed files to the project at an index (the project's AddMediaFiles); runs on
    // the adding worker. Replaceable for tests.
    std::function<bool(TKQProj& project, IAddClipsParams* files, int index)> MediaAdder;

    // ---- the handlers: the storyboard's (bound at set-up), then those the form file names ----
    void QuelBoardSelectChange(TObject* sender);
    void QuelBoardSelectItem(TObject* sender, TQuelClip* item, bool selected);
    void QuelBoardDrawItem(TObject* sender, TQuelClip* item, const TRect& rect);
    void QuelBoardDropFiles(TObject* sender, const QStringList& list);
    void QuelBoardItemBtnClk(TObject* sender, TQuelClip* item, int tag);
    void QuelBoardItemBtnPartId(TObject* sender, TQuelClip* item, int tag, int& skinPartId);
    void QuelBoardMoveDrop(TObject* sender, int index);
    void QuelBoardDeletion(TObject* sender, TQuelClip* item);
    void QuelBoardDblClick(TObject* sender, TQuelClip* item);
    void QuelBoardStartMove(TObject* sender);
    void QuelBoardKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void QuelBoardLayout(TObject* sender);
    void actAddMediaExecute(TObject* sender);
    void actAddSubTitleExecute(TObject* sender);
    void actAddTextExecute(TObject* sender);
    void actAddTextUpdate(TObject* sender);
    void actEditExecute(TObject* sender);
    void actEditUpdate(TObject* sender);
    void actDeleteExecute(TObject* sender);
    void actDeleteUpdate(TObject* sender);
    void actMuteExecute(TObject* sender);
    void actMuteUpdate(TObject* sender);
    void pmMakePopup(TObject* sender);
    void btnExpandClick(TObject* sender);
    void btnMusicClick(TObject* sender);
    void btnDefaultMusicClick(TObject* sender);
    void btnLocalMusicClick(TObject* sender);
    void vtbVolumeChanging(TObject* sender);
    void btnPrevClick(TObject* sender);
    void btnNextClick(TObject* sender);
    void pnlPlayerResize(TObject* sender);
    void pnlToolResize(TObject* sender);

    TKQPanel* pnlPlayer = nullptr;
    TKQPanel* pnlStoryBoard = nullptr;
    TKQPanel* pnlTool = nullptr;
    TKQPanel* pnlToolBack = nullptr;
    TKQSkinButton* btnAddMedia = nullptr;
    TKQSkinButton* btnAddSubTitle = nullptr;
    TKQSkinButton* btnEdit = nullptr;
    TKQSkinButton* btnDelete = nullptr;
    TKQSkinButton* btnExpand = nullptr;
    TKQPanel* pnlMusicBack = nullptr;
    TKQLabel* lblMusicName = nullptr;
    TKQSkinButton* btnMusic = nullptr;
    TKQPanel* pnlGuide = nullptr;
    TKQButton* btnPrev = nullptr;
    TKQButton* btnNext = nullptr;
    TKQPanel* pnlQuelBoard = nullptr;
    TKQScrollBar* sbQuelBoard = nullptr;
    TQuelBoard* QuelBoard = nullptr;
    TKQLabel* lblBottom = nullptr;
    TKQPanel* pnlEditMusic = nullptr;
    TKQSkinButton* btnDefaultMusic = nullptr;
    TKQSkinButton* btnLocalMusic = nullptr;
    TKQLabel* lblVolume = nullptr;
    TKQVideoTrackBar* vtbVolume = nullptr;
    TSkinImageList* ilFlag = nullptr;
    TActionList* alMake = nullptr;
    TAction* actAddMedia = nullptr;
    TAction* actAddSubTitle = nullptr;
    TAction* actAddText = nullptr;
    TAction* actEdit = nullptr;
    TAction* actDelete = nullptr;
    TAction* actMute = nullptr;
    TPopupMenu* pmMake = nullptr;
    TMenuItem* miAddMedia = nullptr;
    TMenuItem* miAddSubtitle = nullptr;
    TMenuItem* miAddText = nullptr;
    TMenuItem* miEdit = nullptr;
    TMenuItem* miDelete = nullptr;
    TMenuItem* N1 = nullptr;
    TMenuItem* miMute = nullptr;

    void InitFrame() override;
    void FrameShow() override;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_TIMER, mfWindow, WMTimer)
    MESSAGE_HANDLER(WM_LANGUAGECHANGED, mfWindow, WMLanguageChanged)
    END_MESSAGE_MAP(TfraBase)

private:
    void WMTimer(TMessage& message);
    void WMLanguageChanged(TMessage& message);

    // The cells from the project's items; `whole` also reads the duration and the information
    // line (a rebuild while media are being added shows the cells only).
    void FillStoryboard(bool whole);
    // The selected cell's wrapper, or null.
    TKQClip* SelectedClip() const;
    // Exactly one middle cell is selected.
    bool OneMiddleSelected() const;
    // Waits for the player's report of the seek just made (bounded).
    void WaitForSeekReport();
    void SeekPlayer(double seconds);
    void SendToMainWindow(UINT message);
    void Collapse();
    void Expand();
    void SetMusicVolumeFromBar();
    void ShowTextEditorFor(TQuelClip* cell);
    // Queues the build of the cell's thumbnail; a clip without an engine clip gets an empty one.
    void RequestThumbnail(std::uint64_t cellId, TKQClip* clip, bool outdated);
    // Stores an arrived thumbnail in the cell's clip; nothing when the cell is gone.
    void ThumbnailArrived(std::uint64_t cellId, const QImage& picture);

    TKQProj* m_project = nullptr;
    TfraPlayer* m_player = nullptr;
    std::unique_ptr<TClipThumbs> m_thumbs;
    std::atomic<bool> m_positionEvent{false};
    bool m_adding = false;
    bool m_expanded = false;
    int m_savedBoardHeight = 0;
};
