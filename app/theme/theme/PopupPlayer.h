// TfrmPopupPlayer: the modal window in which the theme page plays a theme's sample video before
// the theme is used or downloaded. The video plays in the program's player (TMediaPlayer) on
// pnlPlayView, which takes no mouse input; the bar below it has play or pause, stop, the seek bar
// and "position / duration". Beside it the theme's comment page of the web service shows in a web
// page control, with a row under it to write a comment and send it. The use button (btnOk)
// closes the window with the OK result, which the page turns into using or downloading the
// theme.
//
// The video is a file, or an https address (http only to a loopback host) that is first
// downloaded through the download pool into the download folder as "Sample" plus the address's
// extension, at most kMaxSampleBytes; the player only ever opens files.
//
// Play states, as the window reports them to itself (PlayStateChanged): 6 downloading (the
// status line shows the percentage), 3 playing, 2 paused, 1 stopped (also at the end), 10 the
// video could not be downloaded or opened (a warning; play opens it again).
//
// Main thread only. ShowSamplePlayer runs the window; the main window is dimmed meanwhile.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "kqcontrols/KQBaseDialog.h"

class TKQEdit;
class TKQLabel;
class TKQPanel;
class TKQSkinButton;
class TKQVideoTrackBar;
class TMediaPlayer;
class TTimer;
class TWebBrowser;

enum TSamplePlayState : int {
    spsStopped = 1,
    spsPaused = 2,
    spsPlaying = 3,
    spsBuffering = 6,
    spsFailed = 10,
};

// Encodes a text for the comment page's query and form: its UTF-8 bytes; letters, digits and
// ! $ ' ( ) * - . @ _ stay, a blank becomes "+", every other byte "%" and two hex digits.
QString UrlEncode(const QString& text);
// The name a downloaded sample is saved under: "Sample" plus the address's extension (the
// path's last dot onwards) when that is 1-5 ASCII letters or digits, else "Sample".
QString SampleFileName(const QString& address);

class TfrmPopupPlayer : public TfrmBase {
    Q_OBJECT
public:
    static constexpr std::int64_t kMaxSampleBytes = std::int64_t(256) << 20;
    static constexpr int kMaxCommentLength = 500;
    // How much narrower the window is without a comment page, beyond the comment panel's width.
    static constexpr int kCommentGap = 12;
    static inline const QString kCommentPath = QStringLiteral("/interface/templateView/index.php");

    explicit TfrmPopupPlayer(TComponent* owner);
    ~TfrmPopupPlayer() override;

    // Hides Cancel; without a ZebId narrows the window by the comment panel, else loads the
    // comment page.
    void InitDialog() override;
    // Makes the player on pnlPlayView and sets the seek bar's scale to its width.
    void InitControls() override;

    // The window's reaction to a play state (see the header's list).
    void PlayStateChanged(int state);
    // The comment page's address: the service address, the page's path and zeb_id, t_name and
    // an empty email.
    QString CommentPageUrl() const;
    // Posts the comment row's text (nothing when it is blank).
    void SendComment();

    int PlayState() const { return m_playState; }
    bool Seeking() const { return m_seeking; }
    // The file the player has open; empty while none is (the player's "URL").
    QString OpenedFile() const { return m_opened; }
    TMediaPlayer* Player() const { return m_player.get(); }

    // The theme's id in the web service (0: none), its name, the video (file or address) and
    // the folder a downloaded video goes to.
    std::int32_t ZebId = 0;
    QString Title;
    QString Video;
    QString DownloadFolder;

    // The handlers the form file names.
    void FormShortCut(TMessage& message, bool& handled);
    void tmrPlayTimer(TObject* sender);
    void tmrProgressTimer(TObject* sender);
    void tmrBufferingTimer(TObject* sender);
    void btnPlayClick(TObject* sender);
    void btnStopClick(TObject* sender);
    void btnSendClick(TObject* sender);
    void vtbPlayerTrackButtonDown(TObject* sender);
    void vtbPlayerTrackButtonUp(TObject* sender);
    void vtbPlayerChanging(TObject* sender);
    void vtbPlayerChange(TObject* sender);
    void pnlPlayViewResize(TObject* sender);

    TKQPanel* pnlPlayerBack = nullptr;
    TKQPanel* pnlPlayView = nullptr;
    TKQPanel* pnlPlayerBar = nullptr;
    TKQSkinButton* btnPlay = nullptr;
    TKQSkinButton* btnStop = nullptr;
    TKQVideoTrackBar* vtbPlayer = nullptr;
    TKQLabel* lblDisplay = nullptr;
    TKQPanel* pnlComment = nullptr;
    TWebBrowser* wbComment = nullptr;
    TKQPanel* pnlCommentRow = nullptr;
    TKQEdit* edtComment = nullptr;
    TKQButton* btnSend = nullptr;
    TKQLabel* lblStatus = nullptr;
    TTimer* tmrPlay = nullptr;
    TTimer* tmrProgress = nullptr;
    TTimer* tmrBuffering = nullptr;

private:
    // Opens Video: downloads it first when it is an address.
    void OpenVideo();
    void StartDownload();
    void DownloadProgress(TObject* sender, std::int64_t position, std::int64_t total);
    void DownloadDone(TObject* sender, std::uint8_t state, const QString& fileName);
    // Opens a file in the player and plays it; false when it gives no stream or does not play.
    bool PlayFile(const QString& fileName);
    void PlayerPosition(TObject* sender, double position, double duration);
    void PlayerEnd(TObject* sender, double position, double duration);
    void CommentSent(TObject* sender, std::uint8_t& result);
    void ShowPlayLook(bool playing);
    void ShowTimes(double position, double duration);
    void PutSeekBar(int position);
    // The video surface and what lies in it take no mouse input.
    void TurnViewMouseOff();

    std::unique_ptr<TMediaPlayer> m_player;
    int m_playState = 0;
    bool m_seeking = false;
    bool m_updating = false;  // the seek bar moved by the window, not the user
    int m_percent = 0;        // of the running download
    QString m_opened;
};

// Runs the sample window over the dimmed main window (lit again on every way out) for the
// theme with `zebId` (0: none) and `title`, playing `video`; a downloaded video goes to
// `downloadFolder`. True when the window closed with OK (use the theme).
bool ShowSamplePlayer(std::int32_t zebId, const QString& title, const QString& video,
                      const QString& downloadFolder);
