/*
 * Runs the welcome dialog and starts its introduction only after the window has been painted.
 * WMAfterShow sets a flag and asks for a repaint, paintEvent uses up the flag and queues a zero
 * timer, and the timer calls StartIntroduction. Opening the media thus does not delay the first
 * picture of the window.
 */
#include "shell/StartForm.h"

#include <QFileInfo>
#include <QTimer>
#include <memory>

#include "core/App.h"
#include "core/Global.h"
#include "core/Notifications.h"
#include "core/StallWatch.h"
#include "core/StartupTrace.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/Application.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmStart, PUBLISHED_FIELD(cbNoShow));

TfrmStart::TfrmStart(TComponent* owner) : TfrmBase(owner) {}

namespace {

// The introduction's file when the program folder has it, else empty.
QString IntroductionFile() {
    if (!App) return {};
    const QString file = App->ProgramFolder + TfrmStart::kWelcomeFile;
    return QFileInfo(file).isFile() ? file : QString();
}

}  // namespace

void TfrmStart::InitControls() {
    TfrmBase::InitControls();
    fraPlayer = CreateSkinned<TfraPlayer>(this);
    fraPlayer->SetBounds(kPlayerLeft, kPlayerTop, kPlayerWidth, kPlayerHeight);
}

void TfrmStart::WMAfterShow(TMessage&) {
    if (TMediaPlayer* player = fraPlayer->MediaPlayer()) player->SetDblClickFullScreen(false);
    m_introductionPending = true;
    // Asks for another paint, since the window may already have had its first one before the flag
    // was set.
    update();
}

void TfrmStart::paintEvent(QPaintEvent* event) {
    TfrmBase::paintEvent(event);
    if (!m_introductionPending) return;
    // Cleared before the timer is queued, so later paints do not start the introduction again.
    m_introductionPending = false;
    // After the paint has reached the screen: the zero timer runs once this event is done.
    QTimer::singleShot(0, this, &TfrmStart::StartIntroduction);
}

void TfrmStart::StartIntroduction() {
    const TStallScope stall("open introduction");
    const QString file = IntroductionFile();
    // The file is opened only when it was found; a missing file and a failed open both hide the
    // player.
    const bool plays = !file.isEmpty() && fraPlayer->PlayFile(file);
    // An empty black player reads as broken: without the introduction the window shows none.
    fraPlayer->SetVisible(plays);
    if (plays) fraPlayer->Play();
}

void TfrmStart::SetAtStartup(bool atStartup) {
    cbNoShow->SetVisible(atStartup);
    // At start-up the task-bar icon and the button's caption stay as they are; only the menu run
    // changes them.
    if (atStartup) return;
    SetTaskIcon(false);
    btnOk->SetCaption(GetLangText(QStringLiteral("INF_BtnOK")));
}

bool TfrmStart::ShowNextTime() const {
    return cbNoShow->Visible() && !cbNoShow->Checked();
}

HRGN TfrmStart::CreateFormRegion() {
    return CreateRoundRegion(Width(), Height(), 4, 1);
}

bool ShowStartDialog(bool atStartup) {
    std::unique_ptr<TfrmStart> dialog(CreateSkinned<TfrmStart>(Application));
    MarkFirstPaint(dialog.get(), "welcome first paint", true);
    dialog->SetAtStartup(atStartup);
    const bool ok = dialog->ShowModal() == mrOk;
    // Written however the dialog was closed, not just on OK, and read while the dialog still
    // exists because the answer comes from its check box.
    SetShowStart(dialog->ShowNextTime());
    return ok;
}
