// TfraPlayer: the reusable preview player, a page frame with a video area over a control bar
// (play or pause, stop, the position bar, "position / duration", volume, full screen). It owns
// one TMediaPlayer, made on pnlPlayView when the frame's window is made and freed with the frame.
// The make page embeds it for the project's timeline streams (and loops them), the welcome dialog
// for a media file (which stops at its end). The owner hears every position report through
// OnPlayerPosition and may drive the public MediaPlayer() directly.
//
// The play button has two looks: tag 0 shows "BtnPlay" (hint INF_Play), tag 1 while playing
// shows "BtnPause" (hint INF_Pause). The position bar's maximum is its client width at set-up;
// the frame moves it from the position reports (with the updating flag set, so that the move
// does not seek), and a user's move of the bar seeks the player while it does not play (a
// scrubbing seek: the window does not wait for the frame, and the engine skips the places the
// drag passed while it was busy); holding the thumb pauses play and releasing it resumes what it
// paused.
//
// Full screen (the player's view in a window of its own) takes the control bar along: it lies
// over the bottom of the view, slides in (upwards) while the mouse is in its place and out
// (downwards) when the mouse leaves it, checked every 500 ms. Activating the program again (the
// user switched to another program and back) leaves full screen.
//
// Main thread only: the player delivers its reports as posted messages.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "kqcontrols/KQBaseFrame.h"
#include "player/MediaPlayer.h"

class QTimer;
class QVariantAnimation;
class TImage;
class TKQLabel;
class TKQPanel;
class TKQSkinButton;
class TKQSkinImage;
class TKQVideoTrackBar;

class TfraPlayer : public TfraBase {
    Q_OBJECT
public:
    // The frame's window timer that shows and hides the bar in full screen, and its period.
    static constexpr std::uintptr_t kBarTimerId = 100;
    static constexpr UINT kBarTimerPeriod = 500;
    // How long the bar's slide in or out takes.
    static constexpr int kBarSlideMs = 500;
    // The pause before a looping preview plays again.
    static constexpr int kReplayDelayMs = 50;

    explicit TfraPlayer(TComponent* owner);
    ~TfraPlayer() override;

    // Stops the player, drops its reports not yet delivered and gives it the pair (either may
    // be null); the play range becomes the whole length, the text and the volume bar follow.
    // False, touching nothing, when both are null; else the player's answer.
    bool OpenStreams(IMediaStream* video, IMediaStream* audio);
    // Opens an existing media file through the resource library and its decoding streams;
    // false when the file is missing, no resource results or it gives no stream.
    bool PlayFile(const QString& fileName);
    // Resumes when paused, else plays at the volume bar's volume; the button shows pause when
    // the player plays.
    void Play();
    // Pauses while playing; the button shows play.
    void Pause();
    // Pauses, goes back to the start and puts the position bar there.
    void Stop();
    // Reads the duration again: the play range and the text follow.
    void RefreshDuration();

    // The player; null until the frame's window exists.
    TMediaPlayer* MediaPlayer() const { return m_player.get(); }
    double Duration() const { return m_duration; }
    // Whether the full-screen look (bar over the view, timer running) is on.
    bool FullScreenShown() const { return m_fullScreenShown; }
    bool Dragging() const { return m_dragging; }
    // Whether the pause before a looping preview's next play is running.
    bool ReplayPending() const;

    // The owner's callback: every position report, after the frame took it.
    TPlayerPositionEvent OnPlayerPosition;

    // The handlers the form file names.
    void pnlPlayViewResize(TObject* sender);
    void btnPlayClick(TObject* sender);
    void btnStopClick(TObject* sender);
    void btnFullScreenClick(TObject* sender);
    void vtbPlayerTrackButtonDown(TObject* sender);
    void vtbPlayerTrackButtonUp(TObject* sender);
    void vtbVolumeChanging(TObject* sender);

    TKQPanel* pnlPlayer = nullptr;
    TImage* imgFrame = nullptr;
    TKQPanel* pnlPlayView = nullptr;
    TKQPanel* pnlPlayerBar = nullptr;
    TKQSkinButton* btnPlay = nullptr;
    TKQSkinButton* btnStop = nullptr;
    TKQPanel* pnlProgressBack = nullptr;
    TKQVideoTrackBar* vtbPlayer = nullptr;
    TKQLabel* lblDisplay = nullptr;
    TKQSkinImage* btnVolume = nullptr;
    TKQVideoTrackBar* vtbVolume = nullptr;
    TKQSkinButton* btnFullScreen = nullptr;

    // Set-up after the form files: the saved activation handler, the hidden snapshot, the
    // position bar's maximum and its preview hook.
    void InitFrame() override;

protected:
    // Makes the player on pnlPlayView once the frame has its window.
    void CreateWnd() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_TIMER, mfWindow, WMTimer)
    MESSAGE_HANDLER(WM_FORMTRANSLATED, mfToolkit, WMFormTranslated)
    END_MESSAGE_MAP(TfraBase)

private:
    void WMTimer(TMessage& message);
    // A translation gives the stateful buttons their form-file hints back: the state's hints
    // are set again.
    void WMFormTranslated(TMessage& message);

    void PlayerPosition(TObject* sender, double position, double duration);
    void PlayerEnd(TObject* sender, double position, double duration);
    void PlayerFullScreenChanged(TObject* sender);
    void PlayerSpace(TObject* sender);
    void vtbPlayerPreviewPositionChange(TObject* sender, const int position, bool& handled);
    // Leaves full screen when the program is activated again.
    void AppActivateInFullScreen(TObject* sender);

    void ShowPlayLook(bool playing);
    void ShowFullScreenLook();
    void UpdateDisplay(double position, double duration);
    void EnterFullScreenLook();
    void LeaveFullScreenLook();
    // Slides the full-screen bar in (show) or out.
    void SlideBar(bool show);
    void StopSlide();
    void Replay();
    void CancelReplay();
    void ResetPlayerRegion();

    std::unique_ptr<TMediaPlayer> m_player;
    double m_duration = 0.0;
    bool m_updating = false;
    bool m_dragging = false;
    // Whether the running thumb drag paused play (released, play resumes).
    bool m_dragPausedPlay = false;
    bool m_fullScreenShown = false;
    TNotifyEvent m_savedAppActivate;
    QTimer* m_replayTimer = nullptr;
    QPointer<QVariantAnimation> m_slide;
};
