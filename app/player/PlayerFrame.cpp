/*
 * Runs a media player frame: it opens video and audio streams, plays, pauses and seeks them, and
 * keeps the buttons, time label and bars in step with the player. Control events call Play, Pause
 * and Stop on the frame, while the player's own events come back through the handlers set in
 * CreateWnd. The player exists only once the window has been created, so most methods check for it
 * first. The play button's tag holds the play state that clicks and the space key act on. In full
 * screen the control bar moves onto the player's view window, where a timer slides it in and out
 * by the mouse position.
 */
#include "player/PlayerFrame.h"

#include <QFileInfo>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

#include "core/Global.h"
#include "core/KQResource.h"
#include "core/MoxResourceLib.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinImage.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Handles.h"
#include "vcl/PublishedFields.h"
#include "vcl/SysUtils.h"

PUBLISH_FIELDS(TfraPlayer, PUBLISHED_FIELD(pnlPlayer), PUBLISHED_FIELD(imgFrame),
               PUBLISHED_FIELD(pnlPlayView), PUBLISHED_FIELD(pnlPlayerBar),
               PUBLISHED_FIELD(btnPlay), PUBLISHED_FIELD(btnStop), PUBLISHED_FIELD(pnlProgressBack),
               PUBLISHED_FIELD(vtbPlayer), PUBLISHED_FIELD(lblDisplay), PUBLISHED_FIELD(btnVolume),
               PUBLISHED_FIELD(vtbVolume), PUBLISHED_FIELD(btnFullScreen));
PUBLISH_HANDLERS(TfraPlayer, PUBLISHED_HANDLER(pnlPlayViewResize), PUBLISHED_HANDLER(btnPlayClick),
                 PUBLISHED_HANDLER(btnStopClick), PUBLISHED_HANDLER(btnFullScreenClick),
                 PUBLISHED_HANDLER(vtbPlayerTrackButtonDown),
                 PUBLISHED_HANDLER(vtbPlayerTrackButtonUp), PUBLISHED_HANDLER(vtbVolumeChanging));

namespace {

// The play button's tag while playing.
constexpr qintptr kPlayingTag = 1;

}  // namespace

// The replay timer is single-shot, so each end of play starts at most one replay, and PlayerEnd
// has to arm it again for the next loop.
TfraPlayer::TfraPlayer(TComponent* owner) : TfraBase(owner), m_replayTimer(new QTimer(this)) {
    RegisterControlClasses();
    m_replayTimer->setSingleShot(true);
    m_replayTimer->setInterval(kReplayDelayMs);
    QObject::connect(m_replayTimer, &QTimer::timeout, this, [this] { Replay(); });
}

TfraPlayer::~TfraPlayer() {
    CancelReplay();
    // The bar may sit on the view window, which goes with the player: it comes home first, and
    // the program's activation handler must not point at a frame that is gone.
    if (m_fullScreenShown) LeaveFullScreenLook();
    // Needed even though LeaveFullScreenLook stops the slide too, because that call is skipped
    // outside full screen.
    StopSlide();
    if (m_player) {
        // The handlers are cleared before the player is destroyed, so nothing it reports while
        // closing can reach a half-destroyed frame.
        m_player->OnPosition = {};
        m_player->OnEnd = {};
        m_player->OnFullScreenChanged = {};
        m_player->OnSpace = {};
        m_player.reset();
    }
}

void TfraPlayer::InitFrame() {
    TfraBase::InitFrame();
    imgFrame->SetVisible(false);
    // One bar position per pixel of width: a bar 400 pixels wide runs from 0 to 400.
    vtbPlayer->SetMax(vtbPlayer->ClientWidth());
    vtbPlayer->PreviewPositionChange =
        TPreviewPositionChange(this, &TfraPlayer::vtbPlayerPreviewPositionChange);
    ShowPlayLook(false);
    ShowFullScreenLook();
}

void TfraPlayer::CreateWnd() {
    TfraBase::CreateWnd();
    // CreateWnd runs again whenever the window is recreated, and the existing player with its open
    // streams must survive that.
    if (m_player) return;
    m_player = std::make_unique<TMediaPlayer>(pnlPlayView->ClientRect(), pnlPlayView);
    m_player->SetDblClickFullScreen(true);
    m_player->OnPosition = TPlayerPositionEvent(this, &TfraPlayer::PlayerPosition);
    m_player->OnEnd = TPlayerPositionEvent(this, &TfraPlayer::PlayerEnd);
    m_player->OnFullScreenChanged = TNotifyEvent(this, &TfraPlayer::PlayerFullScreenChanged);
    m_player->OnSpace = TNotifyEvent(this, &TfraPlayer::PlayerSpace);
    ResetPlayerRegion();
}

bool TfraPlayer::OpenStreams(IMediaStream* video, IMediaStream* audio) {
    if (!video && !audio) return false;
    // Forces CreateWnd to run if it has not yet, which is what makes m_player valid for the
    // unchecked calls below.
    HandleNeeded();
    CancelReplay();
    m_player->Stop();
    // Reports still queued from the previous streams must not move the bar or trigger a replay
    // once the new ones are open.
    m_player->RemovePendingReports();
    const bool opened = m_player->OpenStreams(video, audio);
    // The look, duration and volume are refreshed even when opening failed, so the controls follow
    // the player's actual state and not the previous media.
    ShowPlayLook(false);
    m_duration = m_player->GetDuration();
    m_player->SetRange(0.0, m_duration);
    UpdateDisplay(m_player->Position(), m_duration);
    vtbVolume->SetPosition(m_player->GetVolume());
    return opened;
}

// Every check here returns before OpenStreams is reached, so a missing or unreadable file leaves
// the current playback untouched.
bool TfraPlayer::PlayFile(const QString& fileName) {
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return false;
    TAVFileResourceMgr* files = ResourceLib ? ResourceLib->AVFileMgr() : nullptr;
    if (!files) return false;
    std::unique_ptr<TAVFileResource> resource = files->OpenFile(fileName);
    if (!resource || !resource->Resource()) return false;
    ComPtr<IMediaStream> video;
    ComPtr<IMediaStream> audio;
    if (FAILED(resource->Resource()->CreateMediaStream(video.Put(), audio.Put()))) return false;
    return OpenStreams(video.Get(), audio.Get());
}

void TfraPlayer::Play() {
    if (!m_player) return;
    if (m_player->IsPaused()) {
        m_player->Resume();
    } else {
        // A fresh start takes its volume from the bar; a resumed one keeps the volume it already
        // has.
        m_player->SetVolume(vtbVolume->Position());
        m_player->Play();
    }
    // A play that failed (a looping preview's next play too) leaves the button showing Play.
    ShowPlayLook(m_player->IsPlaying());
}

void TfraPlayer::Pause() {
    // A looping preview may be waiting between two plays, when the player is not playing; without
    // this it would start again after the user paused it.
    CancelReplay();
    if (m_player && m_player->IsPlaying()) m_player->Pause();
    ShowPlayLook(false);
}

// Stops by pausing and rewinding, not through the player's own Stop. It also works without a
// player, when only the button and the bar are reset.
void TfraPlayer::Stop() {
    Pause();
    btnPlay->Invalidate();
    if (m_player) m_player->Seek(0, 0.0);
    // While m_updating is set, the bar's preview handler ignores position changes, so moving the
    // bar from code does not cause another seek.
    m_updating = true;
    vtbPlayer->SetPosition(0);
    m_updating = false;
}

// m_duration is a cached copy used for seeking and by the space key, so it has to be read again
// when the length of the open media changes.
void TfraPlayer::RefreshDuration() {
    if (!m_player) return;
    m_duration = m_player->GetDuration();
    m_player->SetRange(0.0, m_duration);
    UpdateDisplay(m_player->Position(), m_duration);
}

bool TfraPlayer::ReplayPending() const {
    return m_replayTimer->isActive();
}

// ---- the player's events ----

void TfraPlayer::PlayerPosition(TObject* sender, double position, double duration) {
    UpdateDisplay(position, duration);
    m_updating = true;
    const int maximum = vtbPlayer->Max();
    // Scales time to bar positions: 15 of 60 seconds on a bar with maximum 400 gives 100. A zero
    // duration would divide by zero, so it maps to 0.
    vtbPlayer->SetPosition(duration == 0.0 ? 0
                                           : int(std::nearbyint(position * maximum / duration)));
    m_updating = false;
    if (OnPlayerPosition) OnPlayerPosition(sender, position, duration);
}

void TfraPlayer::PlayerEnd(TObject*, double, double) {
    TWinControl* parent = Parent();
    // Without a parent, or on TfrmStart, play ends here; under any other parent it loops. The
    // button keeps its playing look during the wait, so a click then pauses and cancels the
    // replay.
    if (!parent || qstrcmp(parent->metaObject()->className(), "TfrmStart") == 0) {
        Stop();
        return;
    }
    // The preview loops: after a short pause the parent is repainted and play starts again.
    m_replayTimer->start();
}

void TfraPlayer::Replay() {
    if (TWinControl* parent = Parent()) parent->Repaint();
    Play();
}

void TfraPlayer::CancelReplay() {
    m_replayTimer->stop();
}

void TfraPlayer::PlayerFullScreenChanged(TObject*) {
    ShowFullScreenLook();
}

void TfraPlayer::PlayerSpace(TObject*) {
    // With a zero duration there is nothing to play, so the key is ignored.
    if (m_duration == 0.0) return;
    if (btnPlay->Tag() == kPlayingTag)
        Pause();
    else
        Play();
}

// ---- the controls ----

void TfraPlayer::btnPlayClick(TObject*) {
    if (btnPlay->Tag() == kPlayingTag)
        Pause();
    else
        Play();
}

void TfraPlayer::btnStopClick(TObject*) {
    Stop();
}

void TfraPlayer::btnFullScreenClick(TObject*) {
    if (!m_player) return;
    m_player->SetFullScreen(!m_player->FullScreen());
    // Also called from the player's full-screen event; the repeat is harmless because
    // ShowFullScreenLook acts only on a change.
    ShowFullScreenLook();
}

void TfraPlayer::vtbPlayerPreviewPositionChange(TObject*, const int position, bool& handled) {
    // Seeks only while the player is not playing. Dragging during play still works because
    // vtbPlayerTrackButtonDown pauses the player first.
    if (m_updating || !m_player || m_player->IsPlaying()) return;
    // A bar without width has no positions to stand for.
    const int maximum = vtbPlayer->Max();
    if (maximum <= 0) return;
    // The reverse of the scaling in PlayerPosition: position 100 of 400 with a 60 second duration
    // seeks to 15.
    m_player->Seek(PLAYER_SEEK_SCRUB, position * m_duration / maximum);
    handled = true;
}

void TfraPlayer::vtbPlayerTrackButtonDown(TObject*) {
    // Remembers whether this drag interrupted play, so that releasing the bar does not start media
    // the user had paused. The player is paused directly, not through Pause, so the button keeps
    // its playing look.
    m_dragPausedPlay = m_player && m_player->IsPlaying();
    if (m_dragPausedPlay) m_player->Pause();
    m_dragging = true;
}

void TfraPlayer::vtbPlayerTrackButtonUp(TObject*) {
    if (m_dragPausedPlay && m_player) m_player->Resume();
    m_dragPausedPlay = false;
    m_dragging = false;
}

void TfraPlayer::vtbVolumeChanging(TObject*) {
    const int volume = vtbVolume->Position();
    if (m_player) m_player->SetVolume(volume);
    // The percent sign is added after formatting, so Format cannot take it for the start of a
    // placeholder.
    vtbVolume->SetHint(Format(Translate(QStringLiteral("INF_Volume")), {volume}) + u'%');
}

void TfraPlayer::pnlPlayViewResize(TObject*) {
    // In full screen the view does not follow the panel's size, so only the region is renewed.
    if (m_player && !m_player->FullScreen())
        m_player->ResizeView(pnlPlayView->ClientWidth(), pnlPlayView->ClientHeight());
    ResetPlayerRegion();
}

void TfraPlayer::ResetPlayerRegion() {
    if (pnlPlayer && pnlPlayer->HandleAllocated())
        SetWindowRgn(pnlPlayer->Handle(), CreateRoundRegion(pnlPlayer, 2, 0), true);
}

// ---- looks ----

void TfraPlayer::ShowPlayLook(bool playing) {
    btnPlay->SetTag(playing ? kPlayingTag : 0);
    btnPlay->SetSkinName(playing ? QStringLiteral("BtnPause") : QStringLiteral("BtnPlay"));
    btnPlay->SetHint(Translate(playing ? QStringLiteral("INF_Pause") : QStringLiteral("INF_Play")));
}

void TfraPlayer::UpdateDisplay(double position, double duration) {
    lblDisplay->SetCaption(FormatPlayTimes(position, duration));
}

void TfraPlayer::WMFormTranslated(TMessage& message) {
    // The base class handles the message first; then the hints set from code are translated again,
    // with the play state taken from the tag.
    TfraBase::Dispatch(message);
    ShowPlayLook(btnPlay->Tag() == kPlayingTag);
    ShowFullScreenLook();
    vtbVolume->SetHint(Format(Translate(QStringLiteral("INF_Volume")), {vtbVolume->Position()}) +
                       u'%');
}

// ---- full screen ----

void TfraPlayer::ShowFullScreenLook() {
    const bool fullScreen = m_player && m_player->FullScreen();
    // Compares the player's state with the look already applied, so entering and leaving run once
    // per change. Entering twice would save the frame's own activation handler as the one to
    // restore.
    if (fullScreen && !m_fullScreenShown)
        EnterFullScreenLook();
    else if (!fullScreen && m_fullScreenShown)
        LeaveFullScreenLook();
    btnFullScreen->SetSkinName(fullScreen ? QStringLiteral("BtnExitFullScreen")
                                          : QStringLiteral("BtnFullScreen"));
    btnFullScreen->SetHint(Translate(fullScreen ? QStringLiteral("INF_ExitFullScreen")
                                                : QStringLiteral("INF_FullScreen")));
}

void TfraPlayer::AppActivateInFullScreen(TObject*) {
    // Activating the application while in full screen returns the player to its normal view.
    if (m_player && m_player->FullScreen()) m_player->SetFullScreen(false);
    ShowFullScreenLook();
}

namespace {

// The place of the full-screen bar over the bottom of the view (client coordinates): full
// width, its own height.
QRect BarPlace(TWinControl* view, int barHeight) {
    // For a 1920 by 1080 view and a bar 40 high this gives x 0, y 1040, width 1920, height 40.
    return QRect(0, view->ClientHeight() - barHeight, view->ClientWidth(), barHeight);
}

void PlaceControl(TControl* control, const QRect& rect) {
    control->SetBounds(rect.x(), rect.y(), rect.width(), rect.height());
}

TWinControl* ViewControlOf(TMediaPlayer* player) {
    HWND view = player ? player->ViewHandle() : nullptr;
    return view ? FindControl(view) : nullptr;
}

}  // namespace

// Puts aside the application's activation handler, which is not called again until
// LeaveFullScreenLook restores it. If the view has no matching control, the bar stays on pnlPlayer
// and WMTimer leaves it alone.
void TfraPlayer::EnterFullScreenLook() {
    m_fullScreenShown = true;
    m_savedAppActivate = Application->OnActivate;
    Application->OnActivate = TNotifyEvent(this, &TfraPlayer::AppActivateInFullScreen);
    pnlPlayView->SetAlign(alNone);
    if (TWinControl* view = ViewControlOf(m_player.get())) {
        pnlPlayerBar->SetAlign(alNone);
        pnlPlayerBar->SetParent(view);
        pnlPlayerBar->SetTransparent(false);
        PlaceControl(pnlPlayerBar, BarPlace(view, pnlPlayerBar->Height()));
        pnlPlayerBar->BringToFront();
    }
    SetTimer(Handle(), kBarTimerId, kBarTimerPeriod);
}

void TfraPlayer::LeaveFullScreenLook() {
    m_fullScreenShown = false;
    Application->OnActivate = m_savedAppActivate;
    m_savedAppActivate = {};
    // Handle() would create a window if there were none, which must not happen during destruction.
    if (HandleAllocated()) KillTimer(Handle(), kBarTimerId);
    // A running slide would go on placing the bar by the view's coordinates after it has moved
    // back to pnlPlayer.
    StopSlide();
    pnlPlayerBar->SetParent(pnlPlayer);
    pnlPlayerBar->SetAlign(alBottom);
    // The bar may have been slid out and hidden when full screen ended.
    pnlPlayerBar->SetVisible(true);
    pnlPlayerBar->SetTransparent(true);
    pnlPlayView->SetAlign(alClient);
}

void TfraPlayer::WMTimer(TMessage& message) {
    if (message.WParam != kBarTimerId) {
        TfraBase::Dispatch(message);
        return;
    }
    TWinControl* view = pnlPlayerBar->Parent();
    if (!m_fullScreenShown || !view || view == pnlPlayer || m_slide) return;
    const QRect place = BarPlace(view, pnlPlayerBar->Height());
    // Tests the bar's resting place, not its current bounds, so the mouse can call up a hidden bar
    // at the bottom edge.
    const QRect screenPlace(view->ClientToScreen(place.topLeft()), place.size());
    const bool mouseInPlace = screenPlace.contains(Mouse->CursorPos());
    const bool visible = pnlPlayerBar->Visible();
    // A visible bar stays while the mouse is over it, and a drag keeps it even when the mouse
    // strays off. Otherwise a hidden bar slides in under the mouse and a visible one slides out
    // without it.
    if ((visible && mouseInPlace) || m_dragging) return;
    if (!visible && mouseInPlace)
        SlideBar(true);
    else if (visible)
        SlideBar(false);
}

void TfraPlayer::SlideBar(bool show) {
    TWinControl* view = pnlPlayerBar->Parent();
    if (!view) return;
    const QRect shown = BarPlace(view, pnlPlayerBar->Height());
    // Hidden means one bar height lower, just below the view's client area: y 1080 instead of 1040
    // in a view 1080 high.
    const QRect hidden = shown.translated(0, shown.height());
    StopSlide();
    auto* slide = new QVariantAnimation(this);
    slide->setDuration(kBarSlideMs);
    slide->setStartValue(show ? hidden : shown);
    slide->setEndValue(show ? shown : hidden);
    QObject::connect(slide, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) { PlaceControl(pnlPlayerBar, value.toRect()); });
    QObject::connect(slide, &QVariantAnimation::finished, this, [this, show] {
        // The bar has to stay visible until the slide out is over, or the movement would not be
        // seen.
        if (!show) pnlPlayerBar->SetVisible(false);
        pnlPlayerBar->Repaint();
    });
    if (show) {
        // Placed below the edge before it is shown, so it does not flash at its old position.
        PlaceControl(pnlPlayerBar, hidden);
        pnlPlayerBar->SetVisible(true);
    }
    m_slide = slide;
    // The animation deletes itself when it ends or is stopped, so no code here may delete it.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void TfraPlayer::StopSlide() {
    if (QVariantAnimation* slide = m_slide) {
        // Disconnected before stopping, so a cancelled slide can neither move the bar again nor
        // hide it through its finished handler.
        slide->disconnect(this);
        slide->stop();
    }
}
