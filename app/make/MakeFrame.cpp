/*
 * Runs the page where a project's clips are laid out on a storyboard, previewed, captioned, muted
 * and given background music. The project holds the clips: moving, deleting and inserting change
 * m_project first, and RebuildStoryboard then makes the cells anew, each owning its clip wrapper
 * until QuelBoardDeletion frees it. Selection and player follow each other, with
 * QuelBoardSelectChange seeking the player and SyncSelectionToPosition silently selecting the cell
 * for the reported position. Thumbnails are requested from m_thumbs and come back by cell id, so a
 * late one for a vanished cell is dropped. Files are added on a worker thread while the main
 * thread pumps messages, and m_adding keeps the handlers off the project meanwhile.
 */
#include "make/MakeFrame.h"

#include <QFileInfo>
#include <QImage>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/App.h"
#include "core/Global.h"
#include "core/KQClip.h"
#include "core/KQProj.h"
#include "core/MainWindowMessages.h"
#include "core/Notifications.h"
#include "core/PathMgr.h"
#include "core/StallWatch.h"
#include "core/StartupTrace.h"
#include "enginor/EngineInterfaces.h"
#include "factorion/PlayerInterfaces.h"
#include "hubrix/Hubrix.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQErrorInfo.h"
#include "kqcontrols/KQImgList.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQProcessForm.h"
#include "kqcontrols/KQScrollBar.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "kqcontrols/LanguageMgr.h"
#include "make/BusyCursor.h"
#include "make/ClipThumbs.h"
#include "make/MakeRules.h"
#include "make/QuelBoard.h"
#include "player/PlayerFrame.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/Events.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/PublishedFields.h"
#include "vcl/SysUtils.h"
#include "vcl/Thread.h"

PUBLISH_FIELDS(TfraMake, PUBLISHED_FIELD(pnlPlayer), PUBLISHED_FIELD(pnlStoryBoard),
               PUBLISHED_FIELD(pnlTool), PUBLISHED_FIELD(pnlToolBack), PUBLISHED_FIELD(btnAddMedia),
               PUBLISHED_FIELD(btnAddSubTitle), PUBLISHED_FIELD(btnEdit),
               PUBLISHED_FIELD(btnDelete), PUBLISHED_FIELD(btnExpand),
               PUBLISHED_FIELD(pnlMusicBack), PUBLISHED_FIELD(lblMusicName),
               PUBLISHED_FIELD(btnMusic), PUBLISHED_FIELD(pnlGuide), PUBLISHED_FIELD(btnPrev),
               PUBLISHED_FIELD(btnNext), PUBLISHED_FIELD(pnlQuelBoard),
               PUBLISHED_FIELD(sbQuelBoard), PUBLISHED_FIELD(QuelBoard), PUBLISHED_FIELD(lblBottom),
               PUBLISHED_FIELD(pnlEditMusic), PUBLISHED_FIELD(btnDefaultMusic),
               PUBLISHED_FIELD(btnLocalMusic), PUBLISHED_FIELD(lblVolume),
               PUBLISHED_FIELD(vtbVolume), PUBLISHED_FIELD(ilFlag), PUBLISHED_FIELD(alMake),
               PUBLISHED_FIELD(actAddMedia), PUBLISHED_FIELD(actAddSubTitle),
               PUBLISHED_FIELD(actAddText), PUBLISHED_FIELD(actEdit), PUBLISHED_FIELD(actDelete),
               PUBLISHED_FIELD(actMute), PUBLISHED_FIELD(pmMake), PUBLISHED_FIELD(miAddMedia),
               PUBLISHED_FIELD(miAddSubtitle), PUBLISHED_FIELD(miAddText), PUBLISHED_FIELD(miEdit),
               PUBLISHED_FIELD(miDelete), PUBLISHED_FIELD(N1), PUBLISHED_FIELD(miMute));
PUBLISH_HANDLERS(TfraMake, PUBLISHED_HANDLER(QuelBoardSelectChange),
                 PUBLISHED_HANDLER(QuelBoardSelectItem), PUBLISHED_HANDLER(QuelBoardDrawItem),
                 PUBLISHED_HANDLER(QuelBoardDropFiles), PUBLISHED_HANDLER(QuelBoardItemBtnClk),
                 PUBLISHED_HANDLER(QuelBoardItemBtnPartId), PUBLISHED_HANDLER(QuelBoardMoveDrop),
                 PUBLISHED_HANDLER(QuelBoardDeletion), PUBLISHED_HANDLER(QuelBoardDblClick),
                 PUBLISHED_HANDLER(QuelBoardStartMove), PUBLISHED_HANDLER(QuelBoardKeyDown),
                 PUBLISHED_HANDLER(actAddMediaExecute), PUBLISHED_HANDLER(actAddSubTitleExecute),
                 PUBLISHED_HANDLER(actAddTextExecute), PUBLISHED_HANDLER(actAddTextUpdate),
                 PUBLISHED_HANDLER(actEditExecute), PUBLISHED_HANDLER(actEditUpdate),
                 PUBLISHED_HANDLER(actDeleteExecute), PUBLISHED_HANDLER(actDeleteUpdate),
                 PUBLISHED_HANDLER(actMuteExecute), PUBLISHED_HANDLER(actMuteUpdate),
                 PUBLISHED_HANDLER(pmMakePopup), PUBLISHED_HANDLER(btnExpandClick),
                 PUBLISHED_HANDLER(btnMusicClick), PUBLISHED_HANDLER(btnDefaultMusicClick),
                 PUBLISHED_HANDLER(btnLocalMusicClick), PUBLISHED_HANDLER(vtbVolumeChanging),
                 PUBLISHED_HANDLER(btnPrevClick), PUBLISHED_HANDLER(btnNextClick),
                 PUBLISHED_HANDLER(pnlPlayerResize), PUBLISHED_HANDLER(pnlToolResize));

namespace {

using Clock = std::chrono::steady_clock;

// The caption button every cell carries, and the skin part it draws with.
constexpr int kCaptionButtonTag = 1;
constexpr int kCaptionButtonPart = 2;
// The longest caption text the editor takes from the storyboard.
constexpr int kCaptionLimit = 50;
// The storyboard's bottom margin while expanded.
constexpr int kExpandedBottomMargin = 17;
// The flag images of a cell.
constexpr int kVideoFlag = 0;
constexpr int kCaptionFlag = 1;
constexpr int kFlagSize = 16;
// The band under a caption cell's text: the skin's dark stage colour, RGB(30, 36, 46).
constexpr TColor kCaptionBandColor = TColor(0x002E241E);

// The first of a caption's texts that is not empty, on one line.
QString FirstCaptionText(TCaptionClip& caption) {
    // simplified() turns line breaks and runs of blanks into single spaces and trims the ends, so
    // a title of blanks counts as empty. Titles of two spaces and then "Our", a line break and
    // "trip" give "Our trip".
    for (int index = 0; index < caption.GetTitleCount(); ++index) {
        const QString text = caption.GetTitle(index)->GetText().simplified();
        if (!text.isEmpty()) return text;
    }
    return QString();
}

bool IsMedia(INT mediaType) {
    return mediaType == CLIP_VIDEO || mediaType == CLIP_PICTURE;
}

// The worker that runs the project's AddMediaFiles; an exception it raises is kept as the
// thread's FatalException.
class TAddMediaThread final : public TThread {
public:
    // Created suspended, so that AddMediaFiles can set the state the worker's callbacks read
    // before it calls Start.
    explicit TAddMediaThread(std::function<void()> work) : TThread(true), m_work(std::move(work)) {}

protected:
    void Execute() override { m_work(); }

private:
    std::function<void()> m_work;
};

// The thumbnail worker builds only in the adding worker's turns while the guard lives.
// Made before the adding worker, so that on an early way out it goes after the worker has ended.
class TThumbsPaused {
public:
    explicit TThumbsPaused(TClipThumbs& thumbs) : m_thumbs(&thumbs) { m_thumbs->SetPaused(true); }
    ~TThumbsPaused() { End(); }
    TThumbsPaused(const TThumbsPaused&) = delete;
    TThumbsPaused& operator=(const TThumbsPaused&) = delete;
    // May be called more than once: the pointer is cleared on the first call, so the destructor
    // does not lift a pause a second time.
    void End() {
        if (m_thumbs) std::exchange(m_thumbs, nullptr)->SetPaused(false);
    }

private:
    TClipThumbs* m_thumbs;
};

// A 32-bit bitmap with the picture's rows; an empty one for a null picture.
std::unique_ptr<TBitmap> BitmapOf(const QImage& picture) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    // The empty bitmap is still stored as the clip's thumbnail, and QuelBoardDrawItem passes over
    // it.
    if (picture.isNull()) return bitmap;
    const QImage rows = picture.convertToFormat(QImage::Format_ARGB32);
    bitmap->SetSize(rows.width(), rows.height());
    // Copied row by row, since the two images need not share a row order or stride. A row 100
    // pixels wide is 400 bytes.
    for (int row = 0; row < rows.height(); ++row)
        std::memcpy(bitmap->ScanLine(row), rows.constScanLine(row), std::size_t(rows.width()) * 4);
    return bitmap;
}

// The usage report of one added picture or video.
void ReportAddedMedia(TKQClip* clip) {
    const QString file = clip->GetSourceFile();
    SendUsageEventValue(QStringLiteral("format"), QFileInfo(file).suffix().toUpper());
    if (clip->GetMediaType() == CLIP_PICTURE) {
        SendUsageEvent(QStringLiteral("filetype_p"));
        int width = 0;
        int height = 0;
        GetPictureSize(file, width, height);
        // Pictures report a plain size such as 1920x1080; the video branch puts an r in front,
        // giving r1920x1080.
        SendUsageEventValue(QStringLiteral("resolution"),
                            QStringLiteral("%1x%2").arg(width).arg(height));
        return;
    }
    SendUsageEvent(QStringLiteral("filetype_v"));
    int width = 0;
    int height = 0;
    GetClipVideoSize(clip->EngineClip(), width, height);
    SendUsageEventValue(QStringLiteral("resolution"),
                        QStringLiteral("r%1x%2").arg(width).arg(height));
    // Whole minutes, rounded down: 119,999 ms is 1 and reports long_1, while 120,000 ms is 2 and
    // reports long_2.
    const LONGLONG minutes = clip->GetDuration() / 1000 / 60;
    SendUsageEvent(minutes <= 1    ? QStringLiteral("long_1")
                   : minutes <= 5  ? QStringLiteral("long_2")
                   : minutes <= 10 ? QStringLiteral("long_3")
                                   : QStringLiteral("long_4"));
}

}  // namespace

TfraMake::TfraMake(TComponent* owner) : TfraBase(owner) {
    RegisterControlClasses();
    RegisterQuelBoard();
    // Called on the adding worker's thread, so whatever is put in its place must not touch
    // controls directly.
    MediaAdder = [](TKQProj& project, IAddClipsParams* files, int index) {
        return project.AddMediaFiles(files, index);
    };
    m_thumbs = std::make_unique<TClipThumbs>(
        [this](std::uint64_t id, const QImage& picture) { ThumbnailArrived(id, picture); });
}

// The order matters: the player and the thumbnail worker are silenced first, then the cells are
// cleared while the members their handlers use still exist.
TfraMake::~TfraMake() {
    if (m_player) m_player->OnPlayerPosition = {};
    m_thumbs->Stop();
    // The cells go before the page's members their deletion handler reads.
    if (QuelBoard) {
        QuelBoard->OnSelectChange = {};
        QuelBoard->OnSelectItem = {};
        // OnDeletion stays hooked, because it frees each cell's clip wrapper. It also calls
        // m_thumbs->Drop, so m_thumbs may be stopped here but not yet destroyed.
        QuelBoard->Clear();
        QuelBoard->OnLayout = {};
    }
}

void TfraMake::InitFrame() {
    TfraBase::InitFrame();
    QuelBoard->OnSelectChange = TNotifyEvent(this, &TfraMake::QuelBoardSelectChange);
    QuelBoard->OnSelectItem = TQBSelectItemEvent(this, &TfraMake::QuelBoardSelectItem);
    QuelBoard->OnDrawItem = TQBDrawItemEvent(this, &TfraMake::QuelBoardDrawItem);
    QuelBoard->OnDropFiles = TQBDropFilesEvent(this, &TfraMake::QuelBoardDropFiles);
    QuelBoard->OnItemBtnClk = TQBItemBtnClkEvent(this, &TfraMake::QuelBoardItemBtnClk);
    QuelBoard->OnItemBtnPartId = TQBItemBtnPartIdEvent(this, &TfraMake::QuelBoardItemBtnPartId);
    QuelBoard->OnMoveDrop = TQBMoveDropEvent(this, &TfraMake::QuelBoardMoveDrop);
    QuelBoard->OnDeletion = TQBDeletedEvent(this, &TfraMake::QuelBoardDeletion);
    QuelBoard->OnDblClick = TQBDblClickEvent(this, &TfraMake::QuelBoardDblClick);
    QuelBoard->OnStartMove = TNotifyEvent(this, &TfraMake::QuelBoardStartMove);
    QuelBoard->OnKeyDown = TKeyEvent(this, &TfraMake::QuelBoardKeyDown);
    QuelBoard->OnLayout = TNotifyEvent(this, &TfraMake::QuelBoardLayout);
    m_player = CreateSkinned<TfraPlayer>(this);
    MarkStartup("player created");
    m_player->SetParent(pnlPlayer);
    m_player->SetAlign(alNone);
    // This one event moves the selection during playback and also ends the wait in
    // WaitForSeekReport.
    m_player->OnPlayerPosition = TPlayerPositionEvent(this, &TfraMake::SyncSelectionToPosition);
    pnlEditMusic->SetVisible(false);
    pnlEditMusic->SetTag(TKQPanel::kPopupTag);
    pnlEditMusic->SetControler(btnMusic);
    // pnlPlayerResize returns early while there is no player, so the first layout has to be asked
    // for here.
    pnlPlayerResize(pnlPlayer);
    pnlToolResize(pnlTool);
}

void TfraMake::FrameShow() {
    TfraBase::FrameShow();
    UpdateStoryboardInfo();
    // Focus is given a second later by WMTimer, which kills the timer on its first tick, so each
    // showing sets the focus at most once.
    if (HandleAllocated()) SetTimer(Handle(), kFocusTimerId, 1000);
}

void TfraMake::WMTimer(TMessage& message) {
    // Other timers belong to the base class and must be passed on.
    if (message.WParam != kFocusTimerId) return TfraBase::Dispatch(message);
    KillTimer(Handle(), kFocusTimerId);
    TCustomForm* form = GetParentForm(this);
    // A form disabled at that moment, for example under a modal dialog, keeps the focus where it
    // is.
    if (form && form->Enabled() && QuelBoard->CanFocus()) QuelBoard->SetFocus();
}

void TfraMake::WMLanguageChanged(TMessage& message) {
    TfraBase::Dispatch(message);
    // The bottom line is a translated pattern filled with numbers, so it is put together again
    // once the base class has handled the change.
    if (message.WParam == 0) UpdateStoryboardInfo();
}

// ---- the project ----

void TfraMake::SetProject(TKQProj* project) {
    // The open editor points at a clip wrapper of the old project, so it closes before the project
    // or the cells change.
    CloseTextEditor();
    m_project = project;
    if (!project) {
        QuelBoard->Clear();
        return;
    }
    if (TBkAudioClip* music = project->BkAudio()) {
        ShowMusicName();
        vtbVolume->SetPosition(music->GetVolume());
    }
    double start = 0.0;
    // A project whose streams are already attached keeps its cells and the player's place.
    // Otherwise the streams are opened, the storyboard is built and the preview starts at the
    // first cell's preview time: 2500 ms becomes 2.5 seconds.
    if (project->StreamsAttached()) {
        if (m_player->MediaPlayer()) start = m_player->MediaPlayer()->Position();
    } else {
        project->SetStreamsAttached(true);
        m_player->HandleNeeded();
        const ComPtr<IMediaStream> audio = project->GetAudioStream();
        const ComPtr<IMediaStream> video = project->GetVideoStream();
        m_player->OpenStreams(video.Get(), audio.Get());
        RebuildStoryboard();
        // An empty storyboard has no first cell to start at.
        if (QuelBoard->Count() > 0 && QuelBoard->Clips(0)->Clip)
            start = double(QuelBoard->Clips(0)->Clip->GetPreviewTime()) / 1000.0;
    }
    project->SetDefaultVideoSettings();
    SeekPlayer(start);
    // btnExpandClick toggles, so calling it only while expanded brings the page back to its
    // collapsed form with the player in view.
    if (m_expanded) btnExpandClick(btnExpand);
}

void TfraMake::LeavePage() {
    PausePlayer();
    CloseTextEditor();
}

// Does nothing without a player or when it is already paused, so callers can use it before any
// change to the project.
void TfraMake::PausePlayer() {
    TMediaPlayer* player = m_player ? m_player->MediaPlayer() : nullptr;
    if (!player || player->IsPaused()) return;
    m_player->Pause();
    // Handles the player notices already queued, so that they do not arrive in the middle of the
    // caller's next step.
    ProcessPendingMessages(player->NotifyHandle(), WM_PLAYERNOTIFY, false);
}

void TfraMake::CloseTextEditor() {
    // The editor is found by class name, as the page keeps no pointer to it. The loop runs
    // backwards because closing can take a form off the list, and SendMessage returns only after
    // the close has been handled, so the caller may free the clips right away.
    for (int i = Screen->FormCount() - 1; i >= 0; --i) {
        TCustomForm* form = Screen->Forms(i);
        if (form->ClassName() == u"TfrmEditText" && form->HandleAllocated())
            SendMessage(form->Handle(), WM_CLOSE, 0, 0);
    }
}

// Puts a still of the current frame in place of the live view while the player is stopped for an
// editor. Call HideSnapshot afterwards, on the failure path too.
void TfraMake::TakeSnapshot() {
    TMediaPlayer* player = m_player ? m_player->MediaPlayer() : nullptr;
    if (!player || !App || !App->PathMgr) return;
    const QString file = App->PathMgr->GetTempPath() + QStringLiteral("Snapshot.png");
    SnapshotParams params{};
    params.format = SNAPSHOT_FORMAT_PNG;
    player->SaveSnapshot(params, file);
    // Without a file the live view stays as it is.
    if (!QFileInfo(file).isFile()) return;
    m_player->pnlPlayView->SetVisible(false);
    m_player->imgFrame->Picture()->LoadFromFile(file);
    m_player->imgFrame->SetVisible(true);
}

// Also right after a TakeSnapshot that gave up early, since it just sets the plain state: no
// still, live view shown.
void TfraMake::HideSnapshot() {
    if (!m_player) return;
    m_player->imgFrame->Picture()->SetGraphic(nullptr);
    m_player->imgFrame->SetVisible(false);
    m_player->pnlPlayView->SetVisible(true);
}

void TfraMake::HideMusicPanel() {
    if (pnlEditMusic->Visible()) pnlEditMusic->SetVisible(false);
}

// ---- the storyboard ----

int TfraMake::GetInsertIndex() const {
    std::vector<bool> selected;
    for (int i = 0; i < QuelBoard->Count(); ++i)
        selected.push_back(QuelBoard->Clips(i)->Selected());
    return InsertIndexOf(selected);
}

void TfraMake::RebuildStoryboard() {
    FillStoryboard(true);
}

void TfraMake::FillStoryboard(bool whole) {
    // An open caption editor writes into a wrapper the rebuild frees.
    CloseTextEditor();
    // While media are added the clips already shown keep their pictures (nothing edits them
    // meanwhile); the holders keep their engine clips alive, so an address cannot come back.
    std::vector<std::pair<ComPtr<IClip>, std::unique_ptr<TBitmap>>> shown;
    // Only a partial fill takes the pictures over. After an edit the whole fill starts without
    // them, so changed clips get new thumbnails.
    if (!whole) {
        for (int i = 0; i < QuelBoard->Count(); ++i) {
            TKQClip* clip = QuelBoard->Clips(i)->Clip;
            if (clip && clip->EngineClip())
                if (std::unique_ptr<TBitmap> picture = clip->TakeThumbnail())
                    shown.emplace_back(ComPtr<IClip>(clip->EngineClip()), std::move(picture));
        }
    }
    QuelBoard->BeginUpdate();
    QuelBoard->Clear();
    const int count = m_project ? m_project->GetClipCount() : 0;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<TKQClip> clip = m_project->GetClip(i);
        const INT group = clip->GetGroupType();
        // The opening and closing clips use cell kind 1, all others kind 0; the kind also decides
        // where the caption button sits.
        const int kind = group == GROUP_OPENING || group == GROUP_CLOSING ? 1 : 0;
        TQuelClip* cell = QuelBoard->AddClip(kind);
        // The mark is kept by the clip, not by the cell, which is how a selection outlives a
        // rebuild that replaces every cell.
        const bool marked = clip->IsMarked();
        // Matched by engine clip address, as the wrappers are new. A picture moved out is null
        // afterwards and is not handed out twice.
        for (auto& [engineClip, picture] : shown)
            if (picture && engineClip.Get() == clip->EngineClip())
                clip->SetThumbnail(std::move(picture));
        // The wrapper holds this callback itself, so the raw pointer to it is valid for as long as
        // the callback exists. The cell is named by id because the answer comes later.
        clip->OnThumbnailWanted = [this, id = cell->Id(), wrapper = clip.get()](bool outdated) {
            RequestThumbnail(id, wrapper, outdated);
        };
        // Ownership passes to the cell here; QuelBoardDeletion deletes the wrapper. It has to be
        // in place before SetSelected, since QuelBoardSelectItem marks through item->Clip.
        cell->Clip = clip.release();
        if (marked) cell->SetSelected(true);
        // Both rectangles are 23 by 23 pixels; for kind 1 the button sits 9 pixels higher.
        cell->AddButton(kind == 0 ? TRect{99, 16, 122, 39} : TRect{99, 7, 122, 30},
                        kCaptionButtonTag);
    }
    QuelBoard->EndUpdate();
    // A partial fill ends here, because the worker is still adding; the whole rebuild after it
    // brings the duration and the info line up to date.
    if (!whole) return;
    m_player->RefreshDuration();
    UpdateStoryboardInfo();
}

void TfraMake::UpdateStoryboardInfo() {
    // A hidden page is skipped, as FrameShow fills the line in when the page is shown.
    if (!Showing()) return;
    lblBottom->SetCaption(Format(Translate(QStringLiteral("INF_StoryBoardInfo")),
                                 {QuelBoard->Count(), FormatSeconds(m_player->Duration())}));
}

TKQClip* TfraMake::SelectedClip() const {
    TQuelClip* cell = QuelBoard->Selected();
    return cell ? cell->Clip : nullptr;
}

// True for exactly one selected cell that is neither first nor last: with 5 cells the index may be
// 1 to 3, and with 2 cells or fewer none qualifies.
bool TfraMake::OneMiddleSelected() const {
    const int index = QuelBoard->SelectedIndex();
    return QuelBoard->SelCount() == 1 && index >= 1 && index <= QuelBoard->Count() - 2;
}

void TfraMake::QuelBoardSelectChange(TObject*) {
    if (m_adding || !m_player->MediaPlayer()) return;
    const int count = QuelBoard->Count();
    TQuelClip* cell = QuelBoard->Selected();
    // Selected() can be null although an end cell is selected, so the two ends are asked directly,
    // the first one winning.
    if (!cell && count >= 2) {
        if (QuelBoard->Clips(0)->Selected())
            cell = QuelBoard->Clips(0);
        else if (QuelBoard->Clips(count - 1)->Selected())
            cell = QuelBoard->Clips(count - 1);
    }
    if (!cell || !cell->Clip) return;
    // Cleared before the seek: a report that came in before a later reset would be lost, and the
    // wait would run to its limit.
    m_positionEvent = false;
    // Milliseconds become seconds, capped at the film's length: a preview time of 12,400 ms in a
    // 10-second film seeks to 10.0.
    const double t = std::min(double(cell->Clip->GetPreviewTime()) / 1000.0, m_player->Duration());
    SeekPlayer(t);
    WaitForSeekReport();
}

// Holds the main thread in short sleeps and serves the player's notices in between, until
// SyncSelectionToPosition sets m_positionEvent or kSeekWaitMs has passed.
void TfraMake::WaitForSeekReport() {
    TMediaPlayer* player = m_player->MediaPlayer();
    const Clock::time_point start = Clock::now();
    // A player that never reports (no streams, a failed seek) must not hold the window.
    while (!m_positionEvent) {
        if (Clock::now() - start >= std::chrono::milliseconds(kSeekWaitMs)) {
            WriteLog(QStringLiteral("TfraMake: the player did not report its seek within %1 ms")
                         .arg(kSeekWaitMs),
                     llWarning);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kSeekWaitStepMs));
        if (m_positionEvent) return;
        // The report is delivered in every play state: a paused engine reports the place it
        // moved to once, and the preview's time and position bar follow only that report.
        if (ProcessPendingMessages(player->NotifyHandle(), WM_PLAYERNOTIFY, false)) return;
    }
}

// The engine makes the frame on its own thread: the window does not wait for it (a page of large
// photos keeps a loaded machine busy for a good part of a second), and a newer place supersedes
// one not yet begun.
void TfraMake::SeekPlayer(double seconds) {
    if (TMediaPlayer* player = m_player->MediaPlayer()) player->Seek(PLAYER_SEEK_SCRUB, seconds);
}

void TfraMake::SyncSelectionToPosition(TObject*, double position, double) {
    // Set before the early returns, so a waiting seek is released even when the storyboard is
    // empty or media are being added.
    m_positionEvent = true;
    const int count = QuelBoard->Count();
    if (count == 0 || m_adding) return;
    std::vector<std::int64_t> times;
    for (int i = 0; i < count; ++i) {
        TKQClip* clip = QuelBoard->Clips(i)->Clip;
        times.push_back(clip ? clip->GetPreviewTime() : 0);
    }
    const int n = CellAtPosition(times, position);
    // While playback stays within one cell its selection already fits, and nothing is redrawn.
    if (n < 0 || QuelBoard->Clips(n)->Selected()) return;
    QuelBoard->BeginUpdate();
    // Silent, so that the new selection does not come back through QuelBoardSelectChange and seek
    // the player to that cell's preview time.
    QuelBoard->SetSilent(true);
    QuelBoard->ClearSelection();
    QuelBoard->Clips(n)->SetSelected(true);
    QuelBoard->SetSilent(false);
    QuelBoard->EndUpdate();
}

// Keeps the project's marks in step with the cells. MoveMarked and DeleteMarked work on the marks,
// not on the storyboard's selection.
void TfraMake::QuelBoardSelectItem(TObject*, TQuelClip* item, bool selected) {
    if (item->Clip) item->Clip->SetMarked(selected);
}

void TfraMake::QuelBoardDrawItem(TObject*, TQuelClip* item, const TRect& rect) {
    TKQClip* clip = item->Clip;
    if (!clip) return;
    TCanvas* canvas = item->Canvas();
    // Without a stored thumbnail the cell keeps its empty face until the worker's arrives.
    if (TBitmap* thumbnail = clip->GetThumbnail(); thumbnail && !thumbnail->Empty()) {
        // HALFTONE averages the source pixels, which keeps a picture shrunk to cell size smooth.
        SetStretchBltMode(canvas->Handle(), HALFTONE);
        canvas->StretchDraw(rect, thumbnail);
    }
    // While media are added the adding worker owns the project: the flags are read afterwards.
    if (m_adding) return;
    if (clip->GetMediaType() == CLIP_VIDEO)
        ilFlag->Draw(canvas, rect.left, rect.bottom - kFlagSize, kVideoFlag, true);
    TCaptionClip* caption = clip->CaptionPart();
    if (!caption || caption->AllTextsEmpty()) return;
    // The caption's first text on a dark band at the program's text size: the letters of the
    // rendered picture shrink with it to a few pixels.
    const TRect band{rect.left, rect.bottom - kFlagSize, rect.right - kFlagSize, rect.bottom};
    // For a cell rectangle 120 wide and 90 high, the band runs from (0, 74) to (104, 90), its text
    // from x 3 to 102, and the caption flag fills the last 16 pixels from x 104.
    canvas->Brush().SetStyle(bsSolid);
    canvas->Brush().SetColor(kCaptionBandColor);
    canvas->FillRect(band);
    canvas->Font().Assign(item->Font());
    DrawQuelText(canvas, TRect{band.left + 3, band.top, band.right - 2, band.bottom},
                 FirstCaptionText(*caption), kQuelLightText, DT_LEFT | DT_VCENTER);
    ilFlag->Draw(canvas, rect.right - kFlagSize, rect.bottom - kFlagSize, kCaptionFlag, true);
}

void TfraMake::QuelBoardItemBtnPartId(TObject*, TQuelClip*, int tag, int& skinPartId) {
    if (tag == kCaptionButtonTag) skinPartId = kCaptionButtonPart;
}

// Frees what FillStoryboard released into the cell. The pending thumbnail request is dropped
// first, and the pointer is nulled because other handlers test item->Clip.
void TfraMake::QuelBoardDeletion(TObject*, TQuelClip* item) {
    m_thumbs->Drop(item->Id());
    delete item->Clip;
    item->Clip = nullptr;
}

// Runs after each layout to match the thumbnail requests to the cells in view: requests of cells
// scrolled away are given up, and GetThumbnail is called just for its side effect of asking for a
// missing picture. With cells 4, 5 and 6 in view they are asked in the order 6, 5, 4, so cell 4 is
// built first.
void TfraMake::QuelBoardLayout(TObject*) {
    std::vector<std::uint64_t> inView;
    std::vector<TKQClip*> wanted;
    for (int i = 0; i < QuelBoard->Count(); ++i) {
        TQuelClip* cell = QuelBoard->Clips(i);
        if (!cell->Visible()) continue;
        inView.push_back(cell->Id());
        if (cell->Clip) wanted.push_back(cell->Clip);
    }
    m_thumbs->KeepOnly(inView);
    // The newest request goes first: the leftmost cell is asked for last.
    for (auto clip = wanted.rbegin(); clip != wanted.rend(); ++clip) (*clip)->GetThumbnail();
}

// A clip without an engine clip has nothing to build from. It gets an empty bitmap as its answer
// at once.
void TfraMake::RequestThumbnail(std::uint64_t cellId, TKQClip* clip, bool outdated) {
    if (IClip* engineClip = clip->EngineClip())
        m_thumbs->Request(cellId, engineClip, outdated);
    else
        clip->SetThumbnail(BitmapOf(QImage()));
}

// Looks the cell up by id, because the storyboard may have been rebuilt since the request. With no
// match the picture is simply dropped.
void TfraMake::ThumbnailArrived(std::uint64_t cellId, const QImage& picture) {
    for (int i = 0; i < QuelBoard->Count(); ++i) {
        TQuelClip* cell = QuelBoard->Clips(i);
        if (cell->Id() != cellId) continue;
        if (!cell->Clip) return;
        cell->Clip->SetThumbnail(BitmapOf(picture));
        cell->Invalidate();
        return;
    }
}

void TfraMake::QuelBoardStartMove(TObject*) {
    PausePlayer();
}

void TfraMake::QuelBoardMoveDrop(TObject*, int index) {
    // A release before any drop position was found, or outside the middle, moves nothing.
    if (!m_project || index < 1 || index > QuelBoard->Count() - 1) return;
    m_project->MoveMarked(index);
    RebuildStoryboard();
}

void TfraMake::QuelBoardKeyDown(TObject*, WORD& key, TShiftState) {
    // Space plays or pauses only while the player is in view; Expand hides it.
    if (key == VK_SPACE && !m_expanded) {
        m_player->btnPlayClick(m_player->btnPlay);
    } else if (key == VK_DELETE) {
        actDelete->Execute();
    }
}

void TfraMake::QuelBoardDblClick(TObject*, TQuelClip*) {
    actEdit->Execute();
}

void TfraMake::QuelBoardItemBtnClk(TObject*, TQuelClip* item, int) {
    ShowTextEditorFor(item);
}

// Closes nothing itself, but needs a cell whose clip has at least one title. The player is paused
// only if it is playing, and the cell ends up as the only one selected.
void TfraMake::ShowTextEditorFor(TQuelClip* cell) {
    TKQClip* clip = cell ? cell->Clip : nullptr;
    TCaptionClip* caption = clip ? clip->CaptionPart() : nullptr;
    if (!caption || caption->GetTitleCount() < 1 || !Editors.ShowTextEditor) return;
    if (m_player->MediaPlayer() && m_player->MediaPlayer()->IsPlaying()) m_player->Pause();
    // The editor takes screen coordinates, so the storyboard's origin is converted first and the
    // cell's offset added; the anchor lies 6 pixels above the cell.
    const QPoint at = pnlStoryBoard->ClientToScreen(QPoint(Left(), pnlTool->Height() + Top()));
    Editors.ShowTextEditor(m_player, clip, QuelBoard, kCaptionLimit, at.x() + cell->Left(),
                           at.y() + cell->Top() - 6);
    QuelBoard->ClearSelection();
    cell->SetSelected(true);
}

// ---- adding ----

void TfraMake::QuelBoardDropFiles(TObject*, const QStringList& list) {
    PausePlayer();
    AddMediaFiles(ExpandDroppedPaths(list));
}

// A cancelled dialog gives an empty list, which AddMediaFiles turns away.
void TfraMake::actAddMediaExecute(TObject*) {
    PausePlayer();
    const QString folder = App && App->PathMgr ? App->PathMgr->GetMediaPath() : QString();
    AddMediaFiles(SelectOpenFiles(Translate(QStringLiteral("INF_TitleAddMedia")),
                                  Translate(QStringLiteral("VF_MediaFileFilter")), folder));
}

void TfraMake::AddMediaFiles(const QStringList& files) {
    const TStallScope stall("add photos");
    // The loop below pumps messages, so a drop or menu command can arrive while files are being
    // added; m_adding refuses it.
    if (files.isEmpty() || !m_project || m_adding) return;
    Application->ProcessMessages();
    TBusyCursor busy;
    ComPtr<TAddClipsParams> params(new TAddClipsParams(files));
    TProcessGuard progress(GetParentForm(this), Translate(QStringLiteral("INF_LoadMedia")));
    if (progress.Window()) progress->SetMax(int(files.size()));
    if (App && App->PathMgr) App->PathMgr->SetMediaPath(QFileInfo(files.front()).path() + u'/');
    // The insert place comes from the selection, so it is read before the selection is cleared.
    // Clearing also unmarks the old cells, which the usage report relies on when it goes through
    // the selected ones.
    const int index = GetInsertIndex();
    QuelBoard->ClearSelection();

    // The progress callback captures this pointer and lastRefresh by reference, so both must
    // outlive the worker; the function waits for the thread before it leaves.
    TAddMediaThread* worker = nullptr;
    Clock::time_point lastRefresh = Clock::now();
    // On the worker: the progress goes to the main thread queued; now and then the worker waits
    // while the storyboard shows what was added so far.
    params->OnProgressEvent = [this, &worker, &lastRefresh, list = params](int handled, int,
                                                                           const QString& file) {
        // The queued call holds its own reference to the file list and looks the window up when it
        // runs, as the window may be gone by then. With 0 files handled the bar shows 1, the file
        // in work.
        Queue([list, handled, file] {
            TfrmProcess* window = ProcessWindow();
            if (!window) return;
            window->SetText(QFileInfo(file).fileName());
            window->SetPosition(handled + 1);
            if (window->Cancelled()) list->Cancel();
        });
        if (Clock::now() - lastRefresh < std::chrono::milliseconds(kAddRefreshMs)) return;
        // The worker blocks until the main thread has refilled the storyboard, so the two do not
        // use the project at the same time. The main loop's CheckSynchronize is what runs this.
        TThread::Synchronize(worker, [this] {
            // The refill selects marked cells again; silent, so that this does not seek the
            // player.
            QuelBoard->SetSilent(true);
            FillStoryboard(false);
            QuelBoard->SetSilent(false);
        });
        // The cells just laid out are queued: their thumbnails are built while this waits.
        m_thumbs->Lend(std::chrono::milliseconds(kThumbTurnMs));
        // Restarted after the refresh, so the time it took does not count towards the next
        // interval.
        lastRefresh = Clock::now();
    };
    TKQProj& project = *m_project;
    TThumbsPaused thumbsPaused(*m_thumbs);
    TAddMediaThread thread([&] { MediaAdder(project, params.Get(), index); });
    // The callback passes this pointer to Synchronize, so it has to be set before Start, as does
    // m_adding.
    worker = &thread;
    m_adding = true;
    thread.Start();
    while (!thread.Finished()) {
        // Also checked here, so that a cancel gets through while one long file is being handled
        // and no progress call comes.
        if (TfrmProcess* window = ProcessWindow(); window && window->Cancelled()) params->Cancel();
        Application->ProcessMessages();
        // Serves the worker's Synchronize calls and, by waiting up to 10 ms, keeps the loop from
        // spinning.
        CheckSynchronize(std::chrono::milliseconds(10));
    }
    thread.WaitFor();
    thumbsPaused.End();
    // Runs the progress calls still queued when the worker ended.
    CheckSynchronize();
    m_adding = false;
    // The callback refers to locals of this function and also holds a reference to params itself;
    // clearing it breaks that cycle so the list can be freed.
    params->OnProgressEvent = nullptr;
    // What was added before the failure is in the project, so the storyboard shows it before the
    // exception goes on to the caller.
    if (std::exception_ptr error = thread.FatalException()) {
        RebuildStoryboard();
        std::rethrow_exception(error);
    }
    RebuildStoryboard();
    for (int i = 0; i < QuelBoard->Count(); ++i) {
        TQuelClip* cell = QuelBoard->Clips(i);
        // Only selected pictures and videos whose source is among the given files are reported, so
        // other selected clips do not count.
        if (!cell->Selected() || !cell->Clip || !IsMedia(cell->Clip->GetMediaType())) continue;
        if (files.contains(cell->Clip->GetSourceFile())) ReportAddedMedia(cell->Clip);
    }
    // The progress window goes before the list of refused files is shown.
    HideProcess();
    const QStringList refused = params->RefusedFileTexts();
    if (!refused.isEmpty()) ShowErrorList(refused, QStringLiteral("INF_FileCantImported"));
}

void TfraMake::actAddSubTitleExecute(TObject*) {
    if (!m_project) return;
    PausePlayer();
    const int index = GetInsertIndex();
    QuelBoard->ClearSelection();
    // A refused insert leaves the project unchanged, so there is no rebuild and no report.
    if (!m_project->InsertTextClip(0, index)) return;
    SendUsageEvent(QStringLiteral("textclip1"));
    RebuildStoryboard();
}

// ---- editing ----

void TfraMake::actAddTextExecute(TObject*) {
    ShowTextEditorFor(QuelBoard->Selected());
}

void TfraMake::actAddTextUpdate(TObject*) {
    actAddText->SetEnabled(Editors.ShowMediaEditor && Editors.ShowTextEditor &&
                           QuelBoard->Selected() != nullptr);
}

void TfraMake::actEditUpdate(TObject*) {
    TKQClip* clip = SelectedClip();
    // Editing needs exactly one selected picture or video between the first and last cell, and
    // both editors must be installed.
    actEdit->SetEnabled(Editors.ShowMediaEditor && Editors.ShowTextEditor && OneMiddleSelected() &&
                        clip && IsMedia(clip->GetMediaType()));
}

void TfraMake::actEditExecute(TObject*) {
    const TStallScope stall("open media editor");
    TKQClip* clip = SelectedClip();
    // A double-click gets here through actEdit->Execute, so the clip is tested again rather than
    // relying on the update handler.
    if (!clip || !IsMedia(clip->GetMediaType()) || !Editors.ShowMediaEditor || !m_project) return;
    SendToMainWindow(WM_SHOWMASK);
    PausePlayer();
    TakeSnapshot();
    TMediaPlayer* player = m_player->MediaPlayer();
    // Read before Stop, so that the preview can go back to the same place after the editor closes.
    const double position = player ? player->Position() : 0.0;
    if (player) {
        player->Stop();
        ProcessPendingMessages(player->NotifyHandle(), WM_PLAYERNOTIFY, false);
    }
    bool edited = false;
    try {
        // The exception path has to undo the snapshot and the mask as well, or the main window
        // would stay masked.
        edited = Editors.ShowMediaEditor(QuelBoard, clip);
    } catch (...) {
        HideSnapshot();
        m_player->Repaint();
        SendToMainWindow(WM_HIDEMASK);
        throw;
    }
    Application->ProcessMessages();
    m_project->SetDefaultVideoSettings();
    SeekPlayer(position);
    // An empty update pair makes the storyboard lay out and draw its cells again without changing
    // them.
    QuelBoard->BeginUpdate();
    QuelBoard->EndUpdate();
    // An editor closed without an edit leaves the project as it was.
    if (edited) m_project->SetModified();
    HideSnapshot();
    m_player->Repaint();
    SendToMainWindow(WM_HIDEMASK);
}

void TfraMake::actDeleteUpdate(TObject*) {
    TQuelClip* cell = QuelBoard->Selected();
    actDelete->SetEnabled(QuelBoard->SelCount() >= 1 && cell && cell->Clip &&
                          cell->Clip->GetGroupType() == GROUP_REPLACEABLE);
}

void TfraMake::actDeleteExecute(TObject*) {
    if (!QuelBoard->Selected() || !m_project) return;
    if (GetConfirmDelete()) {
        bool noShow = false;
        const int answer =
            ShowAppMessageBoxNoShow(Handle(), Translate(QStringLiteral("INF_ConfirmDelete")),
                                    MB_YESNO | MB_ICONQUESTION, noShow);
        // The choice not to be asked again is kept even when the answer is no.
        SetConfirmDelete(!noShow);
        if (answer == IDNO) return;
    }
    PausePlayer();
    // Works on the marks that QuelBoardSelectItem keeps in step with the selection; the rebuild
    // then frees the old cells and their wrappers.
    m_project->DeleteMarked();
    RebuildStoryboard();
}

void TfraMake::actMuteUpdate(TObject*) {
    TKQClip* clip = SelectedClip();
    // Without a selected clip the action keeps its last state and text.
    if (!clip) return;
    TAudioClip* audio = clip->AudioPart();
    actMute->SetEnabled(audio != nullptr);
    const bool muted = audio && audio->GetVolume() <= 0;
    TranslateAction(actMute,
                    muted ? QStringLiteral("alMake/actUnMute") : QStringLiteral("alMake/actMute"));
}

void TfraMake::actMuteExecute(TObject*) {
    TKQClip* clip = SelectedClip();
    TAudioClip* audio = clip ? clip->AudioPart() : nullptr;
    if (!audio || !m_project) return;
    // Switches between 0 and 100: a volume of 60 goes to 0, and the next use gives 100.
    audio->SetVolume(audio->GetVolume() <= 0 ? 100 : 0);
    m_project->SetModified();
}

void TfraMake::pmMakePopup(TObject*) {
    TKQClip* clip = SelectedClip();
    miMute->SetVisible(OneMiddleSelected() && clip && clip->GetMediaType() == CLIP_VIDEO);
}

// ---- expanding ----

void TfraMake::btnExpandClick(TObject*) {
    if (m_expanded)
        Collapse();
    else
        Expand();
}

void TfraMake::Expand() {
    PausePlayer();
    m_expanded = true;
    UpdateStoryboardInfo();
    pnlPlayer->SetVisible(false);
    // Saved before alClient stretches the panel; Collapse sets this height again.
    m_savedBoardHeight = pnlStoryBoard->Height();
    pnlStoryBoard->SetAlign(alClient);
    // Taken out of the alignment while its direction changes, so the vertical bar is not laid out
    // along the bottom edge.
    sbQuelBoard->SetAlign(alNone);
    sbQuelBoard->SetKind(sbVertical);
    sbQuelBoard->SetAlign(alRight);
    QuelBoard->Margins()->SetBottom(kExpandedBottomMargin);
    QuelBoard->SetAlignWithMargins(true);
    btnExpand->SetSkinName(QStringLiteral("BtnCloseMedia"));
    // Makes the cells flow into the new area, now that the scroll bar and margins are set.
    QuelBoard->BeginUpdate();
    QuelBoard->EndUpdate();
}

void TfraMake::Collapse() {
    m_expanded = false;
    TCustomForm* form = GetParentForm(this);
    // Painting is held back while the panel changes alignment and height, so the step in between
    // is not seen.
    if (form) form->setUpdatesEnabled(false);
    pnlStoryBoard->SetAlign(alBottom);
    pnlStoryBoard->SetHeight(m_savedBoardHeight);
    if (form) form->setUpdatesEnabled(true);
    sbQuelBoard->SetAlign(alNone);
    sbQuelBoard->SetKind(sbHorizontal);
    sbQuelBoard->SetAlign(alBottom);
    QuelBoard->SetAlignWithMargins(false);
    pnlPlayer->SetVisible(true);
    btnExpand->SetSkinName(QStringLiteral("BtnOpenMedia"));
    QuelBoard->BeginUpdate();
    QuelBoard->EndUpdate();
}

// ---- music ----

void TfraMake::ShowMusicName() {
    TBkAudioClip* music = m_project ? m_project->BkAudio() : nullptr;
    if (!music) return;
    // The one-pixel bitmap is there only for its canvas: it measures text in the label's font so
    // that MusicNameOf can fit the name to the label's width.
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font().Assign(lblMusicName->Font());
    lblMusicName->SetCaption(
        MusicNameOf(music->GetMusicFile(), lblMusicName->Width(),
                    [&measure](const QString& text) { return measure.Canvas()->TextWidth(text); }));
}

void TfraMake::btnMusicClick(TObject*) {
    if (pnlEditMusic->Visible())
        pnlEditMusic->SetVisible(false);
    else
        ShowMusicPanel();
}

void TfraMake::ShowMusicPanel() {
    // Moved up to the page's parent on first use, so that the balloon is not cut off at the page's
    // edges. Positions therefore go through screen coordinates into that parent.
    if (Parent() && pnlEditMusic->Parent() != Parent()) pnlEditMusic->SetParent(Parent());
    const int width = pnlEditMusic->ClientWidth();
    pnlEditMusic->setMask(MakeBalloonRegion(width, pnlEditMusic->ClientHeight()));
    const QPoint button = btnMusic->ClientToScreen(QPoint(0, 0));
    const QPoint inParent = pnlEditMusic->Parent()->ScreenToClient(button);
    const QPoint page = pnlEditMusic->Parent()->ScreenToClient(ClientToScreen(QPoint(0, 0)));
    // The right edge stays 4 pixels inside the tool bar's and the bottom 4 above the button: a
    // page at x 0 with an 800-wide bar and a 200-wide panel gives left 596, and a button at y 500
    // with a height of 120 gives top 376.
    pnlEditMusic->SetLeft(page.x() + pnlTool->ClientWidth() - width - 4);
    pnlEditMusic->SetTop(inParent.y() - pnlEditMusic->Height() - 4);
    // The bar fills what the label leaves: a label at 10 that is 50 wide starts it at 64, and in a
    // 200-wide panel it gets 132 pixels.
    const int volumeLeft = lblVolume->Left() + lblVolume->Width() + 4;
    vtbVolume->SetBounds(volumeLeft, vtbVolume->Top(), width - volumeLeft - 4, vtbVolume->Height());
    pnlEditMusic->SetVisible(true);
    pnlEditMusic->BringToFront();
}

void TfraMake::SetMusicVolumeFromBar() {
    if (TBkAudioClip* music = m_project ? m_project->BkAudio() : nullptr)
        music->SetVolume(vtbVolume->Position());
}

void TfraMake::btnDefaultMusicClick(TObject*) {
    pnlEditMusic->SetVisible(false);
    TBkAudioClip* music = m_project ? m_project->BkAudio() : nullptr;
    if (!music) return;
    PausePlayer();
    music->RestoreDefault();
    ShowMusicName();
    // The bar's volume is applied to the restored music, so the user's setting carries over from
    // one piece to the next.
    SetMusicVolumeFromBar();
}

void TfraMake::btnLocalMusicClick(TObject*) {
    PausePlayer();
    const QString folder = App && App->PathMgr ? App->PathMgr->GetMusicPath() : QString();
    const QString file = SelectOpenFile(Translate(QStringLiteral("INF_TitleChooseMusic")),
                                        Translate(QStringLiteral("VF_AudioFilter")), folder);
    // A cancelled dialog ends here without a message and leaves the panel open.
    if (file.isEmpty() || !QFileInfo(file).isFile()) return;
    pnlEditMusic->SetVisible(false);
    if (App && App->PathMgr) App->PathMgr->SetMusicPath(QFileInfo(file).path() + u'/');
    TBkAudioClip* music = m_project ? m_project->BkAudio() : nullptr;
    // No music part and a file the project refuses both end in the warning below.
    if (music && music->SetMusicFile(file)) {
        SendUsageEvent(QStringLiteral("changemusic1"));
        ShowMusicName();
        SetMusicVolumeFromBar();
        if (TMediaPlayer* player = m_player->MediaPlayer()) SeekPlayer(player->Position());
        return;
    }
    ShowAppMessageBox(Handle(), Translate(QStringLiteral("INF_InvalidAudio")), MB_ICONWARNING);
}

void TfraMake::vtbVolumeChanging(TObject*) {
    SetMusicVolumeFromBar();
    // The percent sign is added here, so the translated pattern must do without one.
    vtbVolume->SetHint(Format(Translate(QStringLiteral("INF_Volume")), {vtbVolume->Position()}) +
                       u'%');
}

// ---- navigation and layout ----

void TfraMake::SendToMainWindow(UINT message) {
    // SendMessage waits until the main window has handled the message, so the mask is up before
    // actEditExecute goes on. Without a main window nothing is sent.
    TCustomForm* main = Application->MainForm();
    if (main && main->HandleAllocated()) SendMessage(main->Handle(), message, 0, 0);
}

void TfraMake::btnPrevClick(TObject*) {
    SendUsageEvent(QStringLiteral("backtheme1"));
    SendToMainWindow(WM_SHOWTHEMEPAGE);
}

void TfraMake::btnNextClick(TObject*) {
    // A project without clips stays on this page and shows a message instead.
    if (m_project && m_project->GetClipCount() > 0) return SendToMainWindow(WM_SHOWOUTPUTPAGE);
    ShowAppMessageBox(Handle(), Translate(QStringLiteral("INF_ProjIsEmpty")), MB_ICONINFORMATION);
}

void TfraMake::pnlPlayerResize(TObject*) {
    if (!m_player) return;
    // Sizes the player so that its picture area is 16:9, with 48 pixels of height and 12 of width
    // around it. A panel 1000 by 423 gives height 408, picture 360 by 640 wide, so width 652 and
    // left 174.
    const int height = pnlPlayer->Height() - 15;
    const int width = int(Round((height - 48) * 16.0 / 9.0)) + 12;
    m_player->SetBounds(int(Round((pnlPlayer->Width() - width) / 2.0)), 5, width, height);
}

void TfraMake::pnlToolResize(TObject*) {
    btnExpand->SetLeft((pnlTool->ClientWidth() - btnExpand->Width()) / 2);
}
