/*
 * Shows a modal window that plays one sample video and, when ZebId is not 0, a comment page with a
 * box for posting to it. OpenVideo plays a file directly, or downloads an address into
 * DownloadFolder and goes on from DownloadDone. Both ways lead to PlayFile, and PlayStateChanged
 * sets timers, buttons and status text for the new state. m_opened names the file the player holds
 * and m_playState the current state; together they decide what btnPlay does. ShowSamplePlayer
 * fills the public fields before InitDialog, which reads them.
 */
#include "theme/PopupPlayer.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/Global.h"
#include "core/KQResource.h"
#include "core/MainWindowMessages.h"
#include "core/MoxResourceLib.h"
#include "core/OnlineService.h"
#include "jqcontrols/HttpThreadPool.h"
#include "kqcontrols/AnsiStringStream.h"
#include "kqcontrols/KQEdit.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "kqcontrols/LanguageMgr.h"
#include "player/MediaPlayer.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Handles.h"
#include "vcl/PublishedFields.h"
#include "web/WebBrowser.h"

PUBLISH_FIELDS(TfrmPopupPlayer, PUBLISHED_FIELD(pnlPlayerBack), PUBLISHED_FIELD(pnlPlayView),
               PUBLISHED_FIELD(pnlPlayerBar), PUBLISHED_FIELD(btnPlay), PUBLISHED_FIELD(btnStop),
               PUBLISHED_FIELD(vtbPlayer), PUBLISHED_FIELD(lblDisplay), PUBLISHED_FIELD(pnlComment),
               PUBLISHED_FIELD(wbComment), PUBLISHED_FIELD(pnlCommentRow),
               PUBLISHED_FIELD(edtComment), PUBLISHED_FIELD(btnSend), PUBLISHED_FIELD(lblStatus),
               PUBLISHED_FIELD(tmrPlay), PUBLISHED_FIELD(tmrProgress),
               PUBLISHED_FIELD(tmrBuffering));
PUBLISH_HANDLERS(TfrmPopupPlayer, PUBLISHED_HANDLER(FormShortCut), PUBLISHED_HANDLER(tmrPlayTimer),
                 PUBLISHED_HANDLER(tmrProgressTimer), PUBLISHED_HANDLER(tmrBufferingTimer),
                 PUBLISHED_HANDLER(btnPlayClick), PUBLISHED_HANDLER(btnStopClick),
                 PUBLISHED_HANDLER(btnSendClick), PUBLISHED_HANDLER(vtbPlayerTrackButtonDown),
                 PUBLISHED_HANDLER(vtbPlayerTrackButtonUp), PUBLISHED_HANDLER(vtbPlayerChanging),
                 PUBLISHED_HANDLER(vtbPlayerChange), PUBLISHED_HANDLER(pnlPlayViewResize));

namespace {

constexpr int kMaxExtensionLength = 5;

bool IsAsciiLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Whether the video names an address rather than a file.
bool IsAddress(const QString& video) {
    // A path such as C:\clips\a.avi has no "://" and counts as a file; text that holds it is taken
    // to the download branch of OpenVideo.
    return video.contains(QStringLiteral("://"));
}

// The comment post: one task whose done handler gets the answer's outcome, 0 for any 2xx status
// (the client itself takes only 200 and 206), 1 otherwise.
class TCommentTask : public THttpTask {
public:
    TCommentTask(const std::string& url, const std::string& form, TObject* owner,
                 THttpDoneEvent onSent)
        : THttpTask(url, form, new TAnsiStringStream, {}, owner), m_onSent(onSent) {
        OwnsStream = true;
    }

    bool Execute(THTTPClient& client) override {
        THttpTask::Execute(client);
        const bool accepted = client.StatusCode >= 200 && client.StatusCode < 300;
        std::uint8_t result = accepted ? 0 : 1;
        DeliverOnMainThread([this, &result] { m_onSent(this, result); });
        return accepted;
    }
    // Cancel picks tasks by handler; adding m_onSent lets the window's destructor reach a comment
    // post with the same key as its downloads.
    bool IsOwnedBy(const TMethod& key) const override {
        return THttpTask::IsOwnedBy(key) || MatchHandler(key, m_onSent.Method());
    }

private:
    THttpDoneEvent m_onSent;
};

}  // namespace

// Encodes text as a form value, byte by byte over its UTF-8 form: letters, digits and kUnreserved
// stay, a space becomes +, and the rest become % with two lowercase hex digits. "a b&é" gives
// "a+b%26%c3%a9".
QString UrlEncode(const QString& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    static constexpr std::string_view kUnreserved = "!$'()*-.@_";
    QString encoded;
    for (const char byte : text.toUtf8()) {
        // Unsigned, so that bytes from 0x80 up give table indexes 0 to 15 in the shifts below
        // instead of negative ones.
        const auto c = static_cast<unsigned char>(byte);
        if (IsAsciiLetterOrDigit(QChar(c)) || kUnreserved.find(char(c)) != std::string_view::npos) {
            encoded += QChar(c);
        } else if (c == ' ') {
            encoded += u'+';
        } else {
            encoded += u'%';
            encoded += QChar(kDigits[c >> 4]);
            encoded += QChar(kDigits[c & 15]);
        }
    }
    return encoded;
}

// Keeps nothing of the address but a short plain extension, so the address can't choose the file's
// name or folder. A path and query of /a/clip.mp4?x=1 give Sample.mp4, since path() drops the
// query; /a/clip, or an extension of 6 or more characters or with other signs, gives just Sample.
QString SampleFileName(const QString& address) {
    const QString path = QUrl(address).path();
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    const bool usable = !extension.isEmpty() && extension.size() <= kMaxExtensionLength &&
                        std::all_of(extension.begin(), extension.end(), IsAsciiLetterOrDigit);
    return QStringLiteral("Sample") + (usable ? u'.' + extension : QString());
}

TfrmPopupPlayer::TfrmPopupPlayer(TComponent* owner) : TfrmBase(owner) {
    RegisterWebBrowser();
}

TfrmPopupPlayer::~TfrmPopupPlayer() {
    // Downloads and the comment post still running report to nobody. Their handlers hold this
    // window as the class they are methods of, which is not where its TObject part lies, so the
    // key names it the same way (HttpCancelOwner would pass the TObject part).
    TMethod handlersOfThisWindow;
    handlersOfThisWindow.Data = this;
    GetHttpThreadPool().Cancel(handlersOfThisWindow);
    // The player is a member and is destroyed after this body, so its events are cut off first to
    // keep it from calling into a half-destroyed form.
    if (m_player) {
        m_player->OnPosition = {};
        m_player->OnEnd = {};
    }
}

void TfrmPopupPlayer::InitControls() {
    TfrmBase::InitControls();
    vtbPlayer->SetMax(vtbPlayer->ClientWidth());
    edtComment->SetMaxLength(kMaxCommentLength);
    btnSend->SetCaption(Translate(QStringLiteral("INF_SendComment")));
    m_player = std::make_unique<TMediaPlayer>(pnlPlayView->ClientRect(), pnlPlayView);
    m_player->SetDblClickFullScreen(false);
    // The player keeps its position (and reports the end) only while OnPosition is set; the
    // display reads the position on tmrProgress's ticks.
    m_player->OnPosition = TPlayerPositionEvent(this, &TfrmPopupPlayer::PlayerPosition);
    m_player->OnEnd = TPlayerPositionEvent(this, &TfrmPopupPlayer::PlayerEnd);
    ShowPlayLook(false);
}

void TfrmPopupPlayer::InitDialog() {
    TfrmBase::InitDialog();
    btnCancel->SetVisible(false);
    // Without an id there is no comment page: the window gives up the width of the comment column
    // and nothing is loaded into wbComment.
    if (ZebId == 0) {
        SetClientWidth(ClientWidth() - (pnlComment->Width() + kCommentGap));
        return;
    }
    wbComment->Navigate(CommentPageUrl());
}

// Title goes through UrlEncode, so an & or = in it can't start another parameter; email is sent
// empty.
QString TfrmPopupPlayer::CommentPageUrl() const {
    return OnlineServiceUrl() + kCommentPath + QStringLiteral("?zeb_id=") + QString::number(ZebId) +
           QStringLiteral("&t_name=") + UrlEncode(Title) + QStringLiteral("&email=");
}

// ---- opening ----

void TfrmPopupPlayer::tmrPlayTimer(TObject*) {
    // One shot, switched off before opening: a failure may show a message box, whose message loop
    // would let a running timer fire again.
    tmrPlay->SetEnabled(false);
    OpenVideo();
}

// Clearing m_opened first means a failed try leaves nothing for btnPlay to resume, so the next
// click opens Video anew.
void TfrmPopupPlayer::OpenVideo() {
    m_opened.clear();
    if (!IsAddress(Video)) {
        if (!PlayFile(Video)) PlayStateChanged(spsFailed);
        return;
    }
    // Addresses are only downloaded (never handed to the decoder), and only from where the
    // service may be reached.
    if (!IsOnlineAddressAllowed(Video) || DownloadFolder.isEmpty()) {
        PlayStateChanged(spsFailed);
        return;
    }
    StartDownload();
}

void TfrmPopupPlayer::StartDownload() {
    if (!QDir().mkpath(DownloadFolder)) {
        PlayStateChanged(spsFailed);
        return;
    }
    const QString target = QDir(DownloadFolder).filePath(SampleFileName(Video));
    auto* task = new THttpGetFileTask(Video.toStdString(), {}, target, this,
                                      THttpFileDoneEvent(this, &TfrmPopupPlayer::DownloadDone),
                                      THttpProgressEvent(this, &TfrmPopupPlayer::DownloadProgress));
    task->MaxBodySize = kMaxSampleBytes;
    // Percentage and state are set before the task is queued, so DownloadDone's state comes after
    // spsBuffering and the first tick doesn't show an earlier download's figure.
    m_percent = 0;
    PlayStateChanged(spsBuffering);
    GetHttpThreadPool().AddTask(task);
}

void TfrmPopupPlayer::DownloadProgress(TObject*, std::int64_t position, std::int64_t total) {
    // Without a known total the percentage stays as it was. Otherwise 512 of 2048 bytes give 51200
    // / 2048 = 25, worked out in 64 bits and held within 0 to 100.
    if (total <= 0) return;
    m_percent = int(std::clamp<std::int64_t>(position * 100 / total, 0, 100));
}

void TfrmPopupPlayer::DownloadDone(TObject*, std::uint8_t state, const QString& fileName) {
    if (state != htsSuccess || !PlayFile(fileName)) PlayStateChanged(spsFailed);
}

// Returns false at the first step that fails and leaves telling the user to the caller. m_opened
// and the play state change only once Play has succeeded.
bool TfrmPopupPlayer::PlayFile(const QString& fileName) {
    if (!m_player || fileName.isEmpty() || !QFileInfo(fileName).isFile()) return false;
    TAVFileResourceMgr* files = ResourceLib ? ResourceLib->AVFileMgr() : nullptr;
    std::unique_ptr<TAVFileResource> resource = files ? files->OpenFile(fileName) : nullptr;
    if (!resource || !resource->Resource()) return false;
    ComPtr<IMediaStream> video;
    ComPtr<IMediaStream> audio;
    if (FAILED(resource->Resource()->CreateMediaStream(video.Put(), audio.Put()))) return false;
    // The old playback is stopped and its waiting reports dropped before new streams open; a late
    // end report would otherwise make PlayerEnd rewind the new video and mark it stopped.
    m_player->Stop();
    m_player->RemovePendingReports();
    if ((!video && !audio) || !m_player->OpenStreams(video.Get(), audio.Get())) return false;
    const double duration = m_player->GetDuration();
    m_player->SetRange(0.0, duration);
    if (!m_player->Play()) return false;
    m_opened = fileName;
    PlayStateChanged(spsPlaying);
    return true;
}

void TfrmPopupPlayer::PlayerPosition(TObject*, double, double) {}

void TfrmPopupPlayer::PlayerEnd(TObject*, double, double) {
    // Back to the start with m_opened still set, so btnPlay replays the file without a new
    // download.
    m_player->Seek(0, 0.0);
    PlayStateChanged(spsStopped);
}

// ---- play states ----

void TfrmPopupPlayer::PlayStateChanged(int state) {
    m_playState = state;
    switch (state) {
        case spsStopped:
        case spsPaused:
        case spsFailed:
            tmrProgress->SetEnabled(false);
            // A pause keeps the shown time, the bar and btnStop as they are; stopping or failing
            // resets all three.
            if (state != spsPaused) {
                ShowTimes(0.0, m_player ? m_player->Duration() : 0.0);
                PutSeekBar(0);
                btnStop->SetEnabled(false);
            }
            if (state == spsFailed) {
                tmrBuffering->SetEnabled(false);
                m_opened.clear();
                lblStatus->SetCaption(Translate(QStringLiteral("INF_PlaySampleFailed")));
                if (Showing())
                    ShowAppMessageBox(Handle(), Translate(QStringLiteral("INF_PlaySampleFailed")),
                                      MB_OK | MB_ICONWARNING);
            }
            ShowPlayLook(false);
            break;
        case spsPlaying:
            tmrProgress->SetEnabled(true);
            btnStop->SetEnabled(true);
            ShowPlayLook(true);
            TurnViewMouseOff();
            lblStatus->SetCaption(QString());
            tmrBuffering->SetEnabled(false);
            break;
        case spsBuffering:
            lblStatus->SetCaption(Translate(QStringLiteral("INF_Buffering1")));
            tmrBuffering->SetEnabled(true);
            break;
        default:
            break;
    }
}

void TfrmPopupPlayer::tmrBufferingTimer(TObject*) {
    lblStatus->SetCaption(
        FormatLangText(QStringLiteral("INF_Buffering2"), {QString::number(m_percent)}));
}

void TfrmPopupPlayer::tmrProgressTimer(TObject*) {
    // While the user drags, the bar and the times follow the drag; a tick would pull them back to
    // the playing position.
    if (m_seeking || !m_player) return;
    const double duration = m_player->Duration();
    const double position = m_player->Position();
    // At position 30 of 120 with a Max of 400 this is 30 * 400 / 120 = 100. A duration of 0 puts
    // the bar at 0 and avoids the division.
    PutSeekBar(duration > 0.0 ? int(std::nearbyint(position * vtbPlayer->Max() / duration)) : 0);
    ShowTimes(position, duration);
}

// ---- the controls ----

void TfrmPopupPlayer::btnPlayClick(TObject*) {
    if (!m_player) return;
    // Three cases: playing pauses; an opened file resumes if paused, or else plays; with nothing
    // opened, Video is opened again, unless the state is spsBuffering, so that clicks don't start
    // a second download.
    if (m_playState == spsPlaying) {
        m_player->Pause();
        PlayStateChanged(spsPaused);
    } else if (!m_opened.isEmpty()) {
        if (m_player->IsPaused() ? m_player->Resume() : m_player->Play())
            PlayStateChanged(spsPlaying);
    } else if (m_playState != spsBuffering) {
        OpenVideo();
    }
}

void TfrmPopupPlayer::btnStopClick(TObject*) {
    if (!m_player) return;
    // Paused rather than stopped: m_opened stays set and the position goes to the start, so
    // btnPlay can go on without opening the file again.
    m_player->Pause();
    m_player->Seek(0, 0.0);
    PlayStateChanged(spsStopped);
}

void TfrmPopupPlayer::vtbPlayerTrackButtonDown(TObject*) {
    m_seeking = true;
}

void TfrmPopupPlayer::vtbPlayerTrackButtonUp(TObject*) {
    m_seeking = false;
}

void TfrmPopupPlayer::vtbPlayerChanging(TObject*) {
    if (!m_seeking || m_updating || !m_player || vtbPlayer->Max() <= 0) return;
    const double duration = m_player->Duration();
    // Previews the time under the thumb without moving the player: bar position 100 of 400 with a
    // duration of 120 shows 30. The seek itself is in vtbPlayerChange.
    ShowTimes(duration * vtbPlayer->Position() / vtbPlayer->Max(), duration);
}

void TfrmPopupPlayer::vtbPlayerChange(TObject*) {
    // m_updating marks moves made by PutSeekBar; if they were taken for the user's, a progress
    // tick could seek the player to the bar's rounded position.
    if (m_updating || !m_player || m_opened.isEmpty() || vtbPlayer->Max() <= 0) return;
    m_player->Seek(0, m_player->Duration() * vtbPlayer->Position() / vtbPlayer->Max());
}

void TfrmPopupPlayer::pnlPlayViewResize(TObject*) {
    if (m_player) m_player->ResizeView(pnlPlayView->ClientWidth(), pnlPlayView->ClientHeight());
}

// ---- comments ----

void TfrmPopupPlayer::FormShortCut(TMessage& message, bool& handled) {
    // Enter in the comment box posts the comment, and handled marks the key as used; other keys go
    // on to SkinFormShortCut.
    if (message.WParam == VK_RETURN && FocusedControlOf(this) == edtComment) {
        SendComment();
        handled = true;
        return;
    }
    SkinFormShortCut(message, handled);
}

void TfrmPopupPlayer::btnSendClick(TObject*) {
    SendComment();
}

void TfrmPopupPlayer::SendComment() {
    const QString comment = edtComment->Text().trimmed();
    if (comment.isEmpty() || ZebId == 0) return;
    const QString form = QStringLiteral("zeb_id=") + QString::number(ZebId) +
                         QStringLiteral("&t_name=") + UrlEncode(Title) +
                         QStringLiteral("&comment=") + UrlEncode(comment);
    lblStatus->SetCaption(QString());
    GetHttpThreadPool().AddTask(
        new TCommentTask((OnlineServiceUrl() + kCommentPath).toStdString(), form.toStdString(),
                         this, THttpDoneEvent(this, &TfrmPopupPlayer::CommentSent)));
}

void TfrmPopupPlayer::CommentSent(TObject*, std::uint8_t& result) {
    if (result != 0) {
        lblStatus->SetCaption(Translate(QStringLiteral("INF_CommentFailed")));
        return;
    }
    // Reached after a 2xx answer: the box is emptied and the page loaded again. A failed post
    // returns above and leaves the typed text for another try.
    edtComment->SetText(QString());
    wbComment->Navigate(CommentPageUrl());
}

// ---- looks ----

void TfrmPopupPlayer::ShowPlayLook(bool playing) {
    btnPlay->SetSkinName(playing ? QStringLiteral("BtnPause") : QStringLiteral("BtnPlay"));
    btnPlay->SetHint(Translate(playing ? QStringLiteral("INF_Pause") : QStringLiteral("INF_Play")));
}

void TfrmPopupPlayer::ShowTimes(double position, double duration) {
    lblDisplay->SetCaption(FormatPlayTimes(position, duration));
}

void TfrmPopupPlayer::PutSeekBar(int position) {
    // Change events raised inside SetPosition find m_updating set, and both bar handlers return at
    // once.
    m_updating = true;
    vtbPlayer->SetPosition(position);
    m_updating = false;
}

// Disabling the innermost window makes Windows pass its mouse input to the parent. Nothing happens
// while the player has no view.
void TfrmPopupPlayer::TurnViewMouseOff() {
    HWND view = m_player ? m_player->ViewHandle() : nullptr;
    TWinControl* control = view ? FindControl(view) : nullptr;
    if (!control) return;
    // The deepest first child: the surface the video is drawn on.
    while (control->ControlCount() > 0) {
        auto* child = dynamic_cast<TWinControl*>(control->Controls(0));
        if (!child) break;
        control = child;
    }
    control->SetEnabled(false);
}

bool ShowSamplePlayer(std::int32_t zebId, const QString& title, const QString& video,
                      const QString& downloadFolder) {
    // The main window is lit again however the call ends, after the window is gone.
    struct TLightAgain {
        HWND window = nullptr;
        ~TLightAgain() {
            if (window) SendMessage(window, WM_HIDEMASK, 0, 0);
        }
    } lightAgain;
    // Declared after lightAgain, so C++ destroys the window first and takes the mask off second;
    // swapping the two declarations would turn that round.
    std::unique_ptr<TfrmPopupPlayer> player(CreateSkinned<TfrmPopupPlayer>(Application));
    // Set before InitDialog, which picks the layout from ZebId and builds the comment address from
    // ZebId and Title.
    player->ZebId = zebId;
    player->Title = title;
    player->Video = video;
    player->DownloadFolder = downloadFolder;
    if (TCustomForm* main = Application->MainForm(); main && main->HandleAllocated()) {
        lightAgain.window = main->Handle();
        SendMessage(lightAgain.window, WM_SHOWMASK, 0, 0);
    }
    player->InitDialog();
    const bool ok = player->ShowModal() == mrOk;
    Application->ProcessMessages();
    return ok;
}
