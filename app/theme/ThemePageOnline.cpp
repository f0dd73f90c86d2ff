// The theme page's online side: the themes the web service offers, their thumbnails and
// packages, installing a downloaded package, and the sample videos.
#include <QDir>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "core/App.h"
#include "core/Global.h"
#include "core/MoxResourceLib.h"
#include "core/OnlineService.h"
#include "core/PathMgr.h"
#include "journa/Journa.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/WideFileUtils.h"
#include "theme/PackageStager.h"
#include "theme/SampleMgr.h"
#include "theme/ThemeMgr.h"
#include "theme/ThemePage.h"
#include "theme/package/PackageInstaller.h"
#include "theme/package/ThemeAlias.h"
#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/SysUtils.h"

namespace {

// Connects the online board to a manager that downloads themes in steps, a stager that prepares
// their packages and a list of sample videos, all matched by the key FillOnlineItems takes from
// the resource item's Id. A package goes from ToggleDownload through ThemeProgress and ItemState
// to PackageArrived, and the stager hands it back to PackageStaged, which commits it and moves the
// theme from the online board to the installed one. The item's Progress carries the state:
// negative is idle, 0 to 100 is under way. CreateOnlineItems must run before the methods that use
// its helpers.
QString KeyText(const char* key) {
    return Translate(QLatin1String(key));
}

std::string ToPath(const QString& text) {
    return text.toUtf8().toStdString();
}

// Compares the cleaned text of the paths, so "a//b/" equals "a/b", but links are not resolved.
bool SameFolder(const QString& a, const QString& b) {
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// Registers an installed theme folder with the process's template manager and answers whether
// the theme there is usable. The manager refuses a GUID it lists already as usable: that theme
// (of the same folder) reloads instead.
bool RegisterInstalledTheme(const std::string& folder) {
    TKQTemplateMgr* templates = ResourceLib ? ResourceLib->TemplateMgr() : nullptr;
    if (!templates) return false;
    const QString path = QString::fromUtf8(folder.c_str());
    // An addition that brings no resource is not final: the search by GUID below then decides.
    if (auto added = templates->AddTemplateFolder(path); added && added->Resource())
        return added->IsValid();
    const std::string guid = ReadTemplateGuid(folder);
    for (INT i = 0; i < templates->GetCount(); ++i) {
        auto* theme = dynamic_cast<TKQTemplateResource*>(templates->GetResource(i).release());
        const std::unique_ptr<TKQTemplateResource> owned(theme);
        if (!theme || !SameTemplateGuid(ToPath(theme->GetId()), guid)) continue;
        // The first theme with this GUID settles the answer. One in another folder gives false
        // without being reloaded, and validity is asked only after a successful reload.
        return SameFolder(theme->GetFolder(), path) && theme->Reload() && theme->IsValid();
    }
    return false;
}

// The message of a refused package: a size limit is named, every other refusal asks for a later
// download.
const char* PackageRefusalKey(PackageError error) {
    switch (error) {
        case PackageError::TooLarge:
            return "INF_ThemePackageTooLarge";
        case PackageError::ExpandsTooMuch:
            return "INF_ThemePackageExpands";
        default:
            return "INF_ThemeUnpackFailed";
    }
}

}  // namespace

void TfraTheme::CreateOnlineItems() {
    m_themeMgr = std::make_unique<TThemeMgr>();
    m_themeMgr->OnThemeLoaded = TThemeItemEvent(this, &TfraTheme::ThemeLoaded);
    m_themeMgr->OnItemState = TThemeItemStateEvent(this, &TfraTheme::ItemState);
    m_themeMgr->OnProgress = TThemeItemProgressEvent(this, &TfraTheme::ThemeProgress);
    m_sampleMgr = std::make_unique<TSampleMgr>();
    // The callback holds a plain pointer to this page, so the stager must not call it once the
    // page is gone.
    m_stager =
        std::make_unique<TPackageStager>([this](TPackageStager::Job& job) { PackageStaged(job); });
    m_checkTimer = new TTimer(this);
    // Stays off until a failed package download makes StartConnectionChecks turn it on.
    m_checkTimer->SetEnabled(false);
    m_checkTimer->SetInterval(kConnectionCheckMs);
    m_checkTimer->SetOnTimer(TNotifyEvent(this, &TfraTheme::ConnectionCheckTick));
}

void TfraTheme::FillOnlineItems() {
    for (TResourceItem* item : *m_themeList) {
        TThemeItem* theme = m_themeMgr->AddItem();
        theme->Key = item->Id;
        // An item without a resource gets an empty alias.
        theme->SetAlias(item->Resource() ? item->Resource()->GetName() : QString());
        theme->ZebId = item->ZebID;
        theme->SetAddresses(item->Preview, item->Attachment, item->Download);
        TSampleItem* sample = m_sampleMgr->AddItem();
        sample->Key = item->Id;
        sample->Src = item->Sample;
    }
}

// Gives an empty string when there is no application or path manager. Otherwise the result ends in
// a slash, so callers append an alias directly.
QString TfraTheme::TemplatesFolder() const {
    if (!App || !App->PathMgr) return {};
    const QString folder = App->PathMgr->GetTemplatesPath();
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

TResourceItem* TfraTheme::ThemeResource(const QString& key) const {
    for (TResourceItem* item : *m_themeList) {
        if (SameText(item->Id, key)) return item;
    }
    return nullptr;
}

bool TfraTheme::ConnectionAvailable() const {
    // A service on a loopback address needs no internet, so it counts as available even when the
    // machine is offline.
    return IsInternetConnected() || IsLoopbackAddress(OnlineServiceUrl());
}

void TfraTheme::RepaintOnline(const TResourceItem* item) {
    if (TQuelItem* shown = FindBoardItem(qvOnline, item)) shown->Invalidate();
    qvOnline->Invalidate();
}

// ---- downloads ----

void TfraTheme::ToggleDownload(TQuelItem* shown) {
    TResourceItem* item = ResourceOf(shown);
    if (!item) return;
    // A theme that is already installed and valid is neither downloaded nor cancelled.
    if (TKQTemplateResource* installed = ThemeOf(item); installed && installed->IsValid()) return;
    TThemeItem* theme = m_themeMgr->FindItem(item->Id);
    if (!theme) return;
    // The sign of Progress picks the direction: a negative value starts a download, anything from
    // 0 up cancels the running one.
    if (item->Progress < 0) {
        // actDownLoadAllExecute checks the connection once for the whole batch, so its flag skips
        // the check here and avoids a message box for each theme.
        if (!m_downloadingAll && !ConnectionAvailable()) {
            ShowAppMessageBox(Handle(), KeyText("INF_DownThemeFailed"), MB_OK | MB_ICONWARNING);
            return;
        }
        theme->RequestDownload(kThemeStepPackage);
        // Set at once rather than at the first progress report, so the item already counts as
        // running and another toggle cancels it.
        item->Progress = 0;
        shown->Invalidate();
        SendUsageEvent(QStringLiteral("std_") +
                       MakeUsageKey(item->Resource() ? item->Resource()->GetName() : QString()));
        return;
    }
    theme->CancelDownload();
    item->Progress = -1;
    shown->Invalidate();
    // After a cancel, an item that still has no picture asks for its thumbnail on its own.
    if (!item->GetThumbnail()->Handle()) theme->RequestDownload(kThemeStepThumbnail);
}

void TfraTheme::actDownloadExecute(TObject*) {
    TQuelItem* selected = qvOnline->Selected();
    // The test for an idle item matters because ToggleDownload would cancel a download that is
    // already running.
    if (selected && ResourceOf(selected) && ResourceOf(selected)->Progress < 0)
        ToggleDownload(selected);
}

void TfraTheme::actDownloadUpdate(TObject*) {
    const TResourceItem* item = SelectedResource(qvOnline);
    actDownload->SetEnabled(item && item->Progress < 0);
}

void TfraTheme::actCancelExecute(TObject*) {
    TQuelItem* selected = qvOnline->Selected();
    if (selected && ResourceOf(selected) && ResourceOf(selected)->Progress >= 0)
        ToggleDownload(selected);
}

void TfraTheme::actCancelUpdate(TObject*) {
    const TResourceItem* item = SelectedResource(qvOnline);
    actCancel->SetEnabled(item && item->Progress >= 0);
}

void TfraTheme::actDownLoadAllExecute(TObject*) {
    if (!ConnectionAvailable()) {
        ShowAppMessageBox(Handle(), KeyText("INF_DownThemeFailed"), MB_OK | MB_ICONWARNING);
        return;
    }
    m_downloadingAll = true;
    SendUsageEvent(QStringLiteral("downloadall1"));
    for (int i = 0; i < qvOnline->Count(); ++i) {
        TQuelItem* shown = qvOnline->Items(i);
        // Items already under way are passed over, as toggling them would stop them.
        if (ResourceOf(shown) && ResourceOf(shown)->Progress < 0) ToggleDownload(shown);
    }
    m_downloadingAll = false;
}

void TfraTheme::actDownLoadAllUpdate(TObject*) {
    bool idle = false;
    for (int i = 0; i < qvOnline->Count() && !idle; ++i) {
        const TResourceItem* item = ResourceOf(qvOnline->Items(i));
        idle = item && item->Progress < 0;
    }
    actDownLoadAll->SetEnabled(idle);
    // The button loses its caption when no item is left to start.
    btnDownloadAll->SetCaption(idle ? actDownLoadAll->Caption() : QString());
}

void TfraTheme::actCancelAllExecute(TObject*) {
    for (int i = 0; i < qvOnline->Count(); ++i) {
        TQuelItem* shown = qvOnline->Items(i);
        if (ResourceOf(shown) && ResourceOf(shown)->Progress >= 0) ToggleDownload(shown);
    }
}

void TfraTheme::actCancelAllUpdate(TObject*) {
    bool running = false;
    for (int i = 0; i < qvOnline->Count() && !running; ++i) {
        const TResourceItem* item = ResourceOf(qvOnline->Items(i));
        running = item && item->Progress >= 0;
    }
    actCancelAll->SetEnabled(running);
}

// ---- the manager's reports ----

void TfraTheme::ThemeLoaded(TObject*, TThemeItem* theme) {
    TResourceItem* item = ThemeResource(theme->Key);
    qvOnline->BeginUpdate();
    // A key with no resource item is a theme new to this page. It needs a local folder with a
    // description before the template manager can supply the resource its item is built on.
    if (!item) {
        const QString root = TemplatesFolder();
        const std::string alias = ToPath(theme->Alias);
        // An alias that breaks the name rule never reaches the folder check. It is given the Link
        // state, which the condition below does not accept, so nothing is written for it.
        const AliasFolderState state =
            IsValidThemeAlias(alias)
                ? CheckThemeAliasFolder(ToPath(root), alias, ToPath(theme->Key))
                : AliasFolderState::Link;
        TKQTemplateMgr* templates = ResourceLib ? ResourceLib->TemplateMgr() : nullptr;
        const QString folder = root + theme->Alias;
        std::unique_ptr<TKQTemplateResource> added;
        // The order counts: the description is written only into a folder that is absent or
        // already belongs to this theme, and the folder is added only if that writing succeeded.
        if (templates && (state == AliasFolderState::Absent || state == AliasFolderState::Same) &&
            theme->WriteTemplateIni(folder))
            added = templates->AddTemplateFolder(folder);
        if (added && added->Resource()) {
            // The id is read before the call because the same argument list moves the resource
            // away.
            const QString id = added->GetId();
            item = m_themeList->Add(std::make_unique<TResourceItem>(std::move(added), id));
            item->Progress = -1;
            AddOnlineItem(item);
            theme->RequestDownload(kThemeStepThumbnail);
        } else {
            WriteTrace(u"[Theme] an online theme got no folder: %s",
                       reinterpret_cast<const char16_t*>(theme->Alias.utf16()));
        }
    } else if (!item->GetThumbnail()->Handle()) {
        theme->RequestDownload(kThemeStepThumbnail);
    }
    if (item) {
        // Known and newly added items alike take over the addresses the service has just reported.
        item->ZebID = theme->ZebId;
        item->Preview = theme->Preview;
        item->Attachment = theme->Attachment;
        item->Download = theme->Download;
        if (const TSampleItem* sample = m_sampleMgr->FindItem(theme->Key))
            item->Sample = sample->Src;
    }
    qvOnline->EndUpdate();
    RenumberThemes();
    SaveConfig();
}

void TfraTheme::ItemState(TObject*, TThemeItem* theme, std::uint8_t stage, std::uint8_t status) {
    TResourceItem* item = ThemeResource(theme->Key);
    if (!item) return;
    // Status 0 means the stage succeeded. A failed package starts the connection checks, while a
    // failed thumbnail is passed over.
    if (stage == kThemeStageThumbnail && status == 0) {
        ThumbnailArrived(theme, item);
    } else if (stage == kThemeStagePackage && status == 0) {
        PackageArrived(theme);
    } else if (stage == kThemeStagePackage) {
        StartConnectionChecks();
    }
}

void TfraTheme::ThumbnailArrived(TThemeItem* theme, TResourceItem* item) {
    const QString target = TemplatesFolder() + theme->Alias + QStringLiteral("/Thumbnail.jpg");
    // The alias becomes part of the target path, so it is checked before the move. The flags let
    // the move replace an older picture and cross volumes.
    if (!IsValidThemeAlias(ToPath(theme->Alias)) ||
        !WideMoveFile(theme->GetThumbnailPath(), target,
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return;
    if (TKQTemplateResource* template_ = ThemeOf(item)) template_->Reload();
    item->DropThumbnail();
    RepaintOnline(item);
}

void TfraTheme::PackageArrived(TThemeItem* theme) {
    // While a package of this key is being staged, a repeated report is ignored, so one theme
    // never has two jobs from here at once.
    if (m_stager->Staging(theme->Key)) return;
    auto job = std::make_unique<TPackageStager::Job>();
    job->key = theme->Key;
    job->zip = theme->GetZipPath();
    job->templatesFolder = ToPath(TemplatesFolder());
    job->alias = ToPath(theme->Alias);
    m_stager->Stage(std::move(job));
}

void TfraTheme::PackageStaged(TPackageStager::Job& job) {
    PackageResult installed = job.result;
    // The commit runs only if staging succeeded, and its result replaces the staging result, so
    // both kinds of failure reach the same branch below.
    if (installed) installed = CommitPackage(job.staged, RegisterInstalledTheme);
    // The downloaded zip goes whatever the outcome, and before the lookup, so it is also removed
    // when the item no longer exists.
    WideDeleteFile(job.zip);
    TResourceItem* item = ThemeResource(job.key);
    if (!item) return;
    item->DropThumbnail();
    // Back to idle, so a refused package can be requested again.
    item->Progress = -1;
    if (!installed) {
        const QString why = QString::fromUtf8(PackageErrorText(installed.error));
        WriteTrace(u"[Theme] the package of %s was refused: %s",
                   reinterpret_cast<const char16_t*>(QString::fromStdString(job.alias).utf16()),
                   reinterpret_cast<const char16_t*>(why.utf16()));
        RepaintOnline(item);
        ShowAppMessageBox(Handle(),
                          Format(KeyText(PackageRefusalKey(installed.error)), {DisplayName(item)}),
                          MB_OK | MB_ICONWARNING);
        return;
    }
    if (TQuelItem* shown = FindBoardItem(qvOnline, item)) {
        qvOnline->BeginUpdate();
        qvOnline->Remove(shown);
        qvOnline->EndUpdate();
    }
    qvTheme->BeginUpdate();
    AddThemeItem(item);
    qvTheme->EndUpdate();
    if (TThemeItem* theme = m_themeMgr->FindItem(job.key)) theme->RequestDownload(kThemeStepNotice);
}

void TfraTheme::ThemeProgress(TObject*, TThemeItem* theme, std::uint8_t stage,
                              std::int32_t position, std::int32_t total) {
    // A total of zero or less would make the division below meaningless.
    if (stage != kThemeStagePackage || total <= 0) return;
    TResourceItem* item = ThemeResource(theme->Key);
    if (!item) return;
    // One of 3 gives 33 and 2 of 3 gives 67, while 5 of 4 is held at 100. Working in double keeps
    // position times 100 from overflowing 32 bits, which would happen above 21474836.
    const int percent = std::clamp(int(std::lround(double(position) * 100.0 / total)), 0, 100);
    // Reports that leave the whole percentage unchanged cause no repaint.
    if (percent == item->Progress) return;
    item->Progress = percent;
    RepaintOnline(item);
}

void TfraTheme::StartConnectionChecks() {
    // Further failures during a running series of checks do not restart its count.
    if (m_checkTimer->Enabled()) return;
    m_checksLeft = kConnectionChecks;
    m_checkTimer->SetEnabled(true);
}

void TfraTheme::ConnectionCheckTick(TObject*) {
    if (!ConnectionAvailable()) {
        // The timer stops before the message box opens, so no later tick can open a second one
        // over it.
        m_checkTimer->SetEnabled(false);
        ShowAppMessageBox(Handle(), KeyText("INF_DownThemeFailed"), MB_OK | MB_ICONWARNING);
        actCancelAll->Execute();
        return;
    }
    // Starting from 3, for example, good checks leave 2, 1 and 0, and the third stops the timer
    // without touching the downloads.
    if (--m_checksLeft <= 0) m_checkTimer->SetEnabled(false);
}
