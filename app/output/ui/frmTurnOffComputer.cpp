/*
 * Counts down in a modal dialog and asks for a power-off when the count runs out or the user
 * confirms. InitDialog sets the count, WMAfterShow starts the timer and tmrTimer lowers the
 * number. The timer's enabled flag tells whether the countdown is live; confirming, closing and
 * reaching zero all clear it first.
 */
#include "output/ui/frmTurnOffComputer.h"

#include <algorithm>
#include <memory>

#include "core/App.h"
#include "core/AppLog.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "output/ui/OutputActions.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmTurnOffComputer, PUBLISHED_FIELD(imgInfo), PUBLISHED_FIELD(lblHint),
               PUBLISHED_FIELD(lblTimes), PUBLISHED_FIELD(lblSeconds), PUBLISHED_FIELD(lblInfo),
               PUBLISHED_FIELD(tmr));
PUBLISH_HANDLERS(TfrmTurnOffComputer, PUBLISHED_HANDLER(tmrTimer));

namespace {

// The gap after the hint line and after the number, and the margin right of "seconds.".
constexpr int kLabelGap = 5;
constexpr int kRightMargin = 12;

int RightOf(const TControl* control) {
    return control->Left() + control->Width();
}

QString ProgramFolder() {
    return App ? App->ProgramFolder : GetExeRelativePath(QString());
}

}  // namespace

TfrmTurnOffComputer::TfrmTurnOffComputer(TComponent* owner) : TfrmBase(owner) {}

void TfrmTurnOffComputer::InitControls() {
    TfrmBase::InitControls();
    // Labels only ever move right: a hint ending at 200 puts the number at 205 or further. Each
    // step uses the position set by the one before, so the order must stay.
    lblTimes->SetLeft(std::max(lblTimes->Left(), RightOf(lblHint) + kLabelGap));
    lblSeconds->SetLeft(std::max(lblSeconds->Left(), RightOf(lblTimes) + kLabelGap));
    SetClientWidth(std::max(ClientWidth(), RightOf(lblSeconds) + kRightMargin));
}

void TfrmTurnOffComputer::InitDialog() {
    TfrmBase::InitDialog();
    m_seconds = kCountDownSeconds;
    imgInfo->Picture()->LoadFromFile(ProgramFolder() + kInfoPicture);
}

void TfrmTurnOffComputer::WMAfterShow(TMessage&) {
    tmr->SetEnabled(true);
    // The first tick is made by hand, so a count of 10 would show 9 at once instead of after one
    // interval.
    tmrTimer(tmr);
}

void TfrmTurnOffComputer::tmrTimer(TObject*) {
    // Ignores a tick that still arrives after the countdown was stopped.
    if (!tmr->Enabled()) return;
    if (m_seconds > 0) {
        --m_seconds;
        lblTimes->SetCaption(QString::number(m_seconds));
    }
    if (m_seconds > 0) return;
    // Stopped before ShutDown, because a refusal opens a message box that keeps messages flowing;
    // with the count at 0, another tick would ask for the power-off again.
    StopCountDown();
    ShutDown();
    // Set even after a refusal, so true from ShowTurnOffDialog does not prove that the power-off
    // was accepted.
    SetModalResult(mrOk);
}

void TfrmTurnOffComputer::DoOK() {
    StopCountDown();
    ShutDown();
    TfrmBase::DoOK();
}

void TfrmTurnOffComputer::DoClose(TCloseAction& action) {
    // Closing the dialog ends the countdown without a power-off.
    StopCountDown();
    TfrmBase::DoClose(action);
}

void TfrmTurnOffComputer::StopCountDown() {
    tmr->SetEnabled(false);
}

void TfrmTurnOffComputer::ShutDown() {
    QString reason;
    if (OutputActions().PowerOff(reason)) return;
    WriteLog(QStringLiteral("TfrmTurnOffComputer: power off refused: ") + reason, llWarning);
    ShowAppMessageBox(Handle(), FormatLangText(QStringLiteral("INF_ShutDownFailed"), {reason}),
                      MB_ICONWARNING);
}

bool ShowTurnOffDialog() {
    TComponent* owner = Application->MainForm();
    std::unique_ptr<TfrmTurnOffComputer> dialog(
        CreateSkinned<TfrmTurnOffComputer>(owner ? owner : Application));
    dialog->InitDialog();
    return dialog->ShowModal() == mrOk;
}
