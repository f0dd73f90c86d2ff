/*
 * Moves the user's settings between the application's objects and the dialog's controls.
 * ShowSettingsDialog sets the order: the form is made, InitDialog fills it, the user edits it, and
 * DoOK stores the values when the dialog is confirmed. Until then the handlers change just the
 * controls and a pending-reset flag, although choosing a language translates the open dialog at
 * once as a preview. The rest of the program takes the new language after the dialog has been
 * freed.
 */
#include "shell/SettingsForm.h"

#include <memory>

#include "core/App.h"
#include "core/Notifications.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "shell/ShellDialogs.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmSettings, PUBLISHED_FIELD(gbTemporary), PUBLISHED_FIELD(beTempFolder),
               PUBLISHED_FIELD(btnTempFolder), PUBLISHED_FIELD(gbLanguage),
               PUBLISHED_FIELD(cbLanguage), PUBLISHED_FIELD(gbUpdate), PUBLISHED_FIELD(lblUpdate),
               PUBLISHED_FIELD(cbUpdateitem), PUBLISHED_FIELD(gbReset), PUBLISHED_FIELD(lblReset),
               PUBLISHED_FIELD(btnReset), PUBLISHED_FIELD(btnDefault));
PUBLISH_HANDLERS(TfrmSettings, PUBLISHED_HANDLER(beTempFolderButtonClick),
                 PUBLISHED_HANDLER(btnTempFolderClick), PUBLISHED_HANDLER(cbLanguageChange),
                 PUBLISHED_HANDLER(btnResetClick), PUBLISHED_HANDLER(btnDefaultClick));

namespace {

// The update list's entry for a weekly check (what "Default" selects).
constexpr int kWeeklyIndex = 2;

}  // namespace

// A period that is not in the table shows as entry 0, so the list has a selection even for an
// unexpected stored value.
int UpdatePeriodIndex(std::int32_t period) {
    for (std::size_t i = 0; i < kUpdatePeriods.size(); ++i) {
        if (kUpdatePeriods[i] == period) return int(i);
    }
    return 0;
}

// The reverse lookup falls back differently: an index outside the table, such as -1 for no
// selection, gives the weekly period at index 2, not entry 0.
std::int32_t UpdatePeriodOfIndex(int index) {
    if (index < 0 || index >= int(kUpdatePeriods.size())) return kUpdatePeriods[kWeeklyIndex];
    return kUpdatePeriods[std::size_t(index)];
}

TfrmSettings::TfrmSettings(TComponent* owner) : TfrmBase(owner) {
    RegisterKQButtonEdit();
    RegisterKQComboBox();
}

void TfrmSettings::InitDialog() {
    beTempFolder->SetText(App->PathMgr->GetTempPath());
    // The list must be filled before SelectLanguageId runs, which searches these items for the
    // language's object.
    LanguageMgr()->GetLanguages(cbLanguage->Items());
    SelectLanguageId(App->GetDefLanguage());
    cbUpdateitem->SetItemIndex(UpdatePeriodIndex(App->LiveUpdate->UpdatePeriod));
}

void TfrmSettings::DoOK() {
    App->PathMgr->SetTempPath(beTempFolder->Text());
    // With no language selected the default language stays as it was.
    if (TLanguageItem* language = SelectedLanguage()) App->SetDefLanguage(language->Id());
    App->LiveUpdate->UpdatePeriod = UpdatePeriodOfIndex(cbUpdateitem->ItemIndex());
    App->LiveUpdate->Save();
    // The reset waited for this point, so leaving the dialog without OK drops it.
    if (m_resetNotifications) ResetNotifications();
    TfrmBase::DoOK();
}

void TfrmSettings::beTempFolderButtonClick(TObject*) {
    QString folder = beTempFolder->Text();
    // The picker works on a local copy, so a cancel leaves the edit as it was, even after a
    // refused folder.
    if (SelectWritableFolder(this, folder)) beTempFolder->SetText(folder);
}

void TfrmSettings::btnTempFolderClick(TObject*) {
    const QString folder = beTempFolder->Text();
    // The typed folder may not exist yet, so it is created before it is opened; on failure the
    // user gets a warning and nothing is opened.
    if (!TPathMgr::CreatePath(folder)) {
        ShowAppMessageBox(Handle(), GetLangText(QStringLiteral("INF_CreateFolderFail")),
                          MB_ICONWARNING);
        return;
    }
    WideShellExecute(std::intptr_t(HandleNumber(Handle())), QStringLiteral("open"), folder, {}, {},
                     SW_SHOWNORMAL);
}

void TfrmSettings::cbLanguageChange(TObject*) {
    PreviewSelectedLanguage();
}

void TfrmSettings::btnResetClick(TObject*) {
    m_resetNotifications = true;
}

// Puts the defaults in the controls and marks the notification reset as pending; as with manual
// edits, DoOK does the storing.
void TfrmSettings::btnDefaultClick(TObject*) {
    beTempFolder->SetText(App->PathMgr->GetDefaultTempPath());
    SelectLanguageId(App->DefInstallLang);
    PreviewSelectedLanguage();
    cbUpdateitem->SetItemIndex(kWeeklyIndex);
    m_resetNotifications = true;
}

TLanguageItem* TfrmSettings::SelectedLanguage() const {
    const int index = cbLanguage->ItemIndex();
    if (index < 0) return nullptr;
    // The cast gives null when the entry carries no language object, so callers have one null case
    // for that and for no selection.
    return dynamic_cast<TLanguageItem*>(cbLanguage->Items()->GetObject(index));
}

// Goes from id to list position to object to combo index, because the combo box need not list the
// languages in the manager's order. An unknown id clears the selection (-1).
void TfrmSettings::SelectLanguageId(const QString& id) {
    TLanguageList* languages = LanguageMgr()->Languages();
    const int index = languages->IndexOfId(id);
    const TObject* language = index >= 0 ? languages->GetItem(index) : nullptr;
    cbLanguage->SetItemIndex(language ? cbLanguage->Items()->IndexOfObject(language) : -1);
}

void TfrmSettings::PreviewSelectedLanguage() {
    TLanguageItem* language = SelectedLanguage();
    if (!language || !language->Load()) return;
    // The period's index is read before the translation and set again after it, so the user's
    // choice survives whatever translating does to the list.
    const int period = cbUpdateitem->ItemIndex();
    language->TranslateForm(this);
    cbUpdateitem->SetItemIndex(period);
}

bool ShowSettingsDialog() {
    std::unique_ptr<TfrmSettings> dialog(CreateSkinned<TfrmSettings>(Application));
    dialog->InitDialog();
    const bool ok = dialog->ShowModal() == mrOk;
    // The dialog is freed first, so it no longer exists when the program switches language; the
    // result was read before that.
    dialog.reset();
    if (ok) App->ApplyLanguage();
    return ok;
}
