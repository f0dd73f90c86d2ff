/*
 * Carries out the project commands of the main window: new, open, save, save as and the recent
 * list. One project object is held at a time, and the window's pages are handed a plain pointer to
 * it whenever it is replaced. The commands that open a file first pass SaveChangesCheck, then
 * LoadProj swaps in a fresh object and fills it through RunAsync. While that runs, m_loading holds
 * back the save commands and the caption.
 */
#include "shell/ProjectCommands.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <cstring>

#include "core/App.h"
#include "core/Global.h"
#include "core/KQProj.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "core/StallWatch.h"
#include "core/SysConfigs.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQWaitForm.h"
#include "kqcontrols/WideFileUtils.h"
#include "shell/ShellDialogs.h"
#include "vcl/Application.h"
#include "vcl/Atoms.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

constexpr UINT kSaveQuestion = MB_YESNOCANCEL | MB_ICONQUESTION;

QString Text(const char* key) {
    return Translate(QLatin1String(key));
}

QString ProjectFilter() {
    return Text("VF_KQFilter").trimmed();
}

// The path with the project extension appended unless it ends in exactly that extension.
QString WithProjectExt(const QString& path) {
    const QString extension = QLatin1String(kProjectExt);
    return path.endsWith(extension, Qt::CaseSensitive) ? path : path + extension;
}

// The project file was saved or opened there: first in the recent list, and its folder the one
// the dialogs start in.
// The recent list and the project folder reach the settings with one replacement.
void RememberProjectFile(const QString& path) {
    TIniBatch batch(AppConfig.FileName);
    App->AddRecentProject(path);
    App->PathMgr->SetProjectPath(WideExtractFilePath(path));
    batch.Commit();
}

}  // namespace

// Counts up from 1 and returns the first name with no project file in the folder, so with files
// for 1 and 2 present the result ends in 3. The name comes back without the extension.
QString NextProjectName(const QString& folder) {
    const QString stem = Text("INF_Project") + QStringLiteral(" %1");
    const QString base = WideIncludeTrailingBackslash(folder);
    for (int number = 1;; ++number) {
        const QString name = stem.arg(number);
        if (!WideFileExists(base + name + QLatin1String(kProjectExt))) return name;
    }
}

TProjectCommands::TProjectCommands(TProjectWindow& window) : m_window(window) {}

TProjectCommands::~TProjectCommands() = default;

// The old project is destroyed before the new one is built, so a pointer to it taken earlier is
// dead after this call. The pages receive the new object once its owner window is set.
void TProjectCommands::NewProjectObject() {
    m_project.reset();
    m_project = std::make_unique<TKQProj>();
    m_project->SetOwnerWindow(m_window.WindowHandle());
    m_window.SetPagesProject(m_project.get());
}

void TProjectCommands::NewProject() {
    NewProjectObject();
    m_window.ShowPage(0);
    App->Output->ResetTexts();
    m_window.ShowThemesTab();
}

// True means the caller may drop the current project: there was nothing worth saving, the user
// declined, or the save succeeded. Cancel gives false, and so does a save that fails or whose file
// dialog is cancelled.
bool TProjectCommands::SaveChangesCheck() {
    if (!m_window.WindowVisible() || !m_project || !m_project->IsModified() || m_project->IsEmpty())
        return true;
    PausePreview();
    switch (ShowAppMessageBox(m_window.WindowHandle(), Text("INF_ProjModified"), kSaveQuestion)) {
        case IDCANCEL:
            return false;
        case IDYES:
            return SaveProject();
        default:
            return true;
    }
}

// An untitled project has no path to write to and takes the save-as route. Saving to the known
// path leaves the recent list alone.
bool TProjectCommands::SaveProject() {
    m_window.CloseTextEditor();
    if (m_project->Untitled()) return SaveProjectAs();
    return Saved(m_project->SaveToFile(m_project->Path()));
}

// Hands the result through so that callers can return it directly; the reason for a refusal is
// read from the project itself.
bool TProjectCommands::Saved(bool saved) {
    if (!saved) Warn(m_project->SaveRefusal());
    return saved;
}

// A project without a template is turned away before any file dialog opens, and callers see the
// same false as for a cancelled dialog.
bool TProjectCommands::SaveProjectAs() {
    PausePreview();
    if (!m_project->HasTemplate()) {
        ShowAppMessageBox(m_window.WindowHandle(), Text("INF_SelectTheme"), MB_ICONINFORMATION);
        return false;
    }
    const QString path = AskSavePath();
    return !path.isEmpty() && SaveAs(path);
}

void TProjectCommands::ProposeSaveName(TSaveFileRequest& request) const {
    if (m_project->Untitled()) {
        request.InitialDir = App->PathMgr->GetProjectPath();
        request.FileName = NextProjectName(request.InitialDir);
        return;
    }
    request.InitialDir = WideExtractFilePath(m_project->Path());
    request.FileName = WideExtractFileName(m_project->Path());
    // The extension is dropped in any letter case, while WithProjectExt accepts only the exact
    // case. A file whose extension differs in case is therefore proposed as a bare name and saved
    // under the standard extension.
    if (request.FileName.endsWith(QLatin1String(kProjectExt), Qt::CaseInsensitive))
        request.FileName.chop(qsizetype(std::strlen(kProjectExt)));
}

QString TProjectCommands::AskSavePath() {
    TSaveFileRequest request;
    request.Title = Text("INF_TitleSaveProjectAs");
    request.Filter = ProjectFilter();
    request.DefaultExt = QLatin1String(kProjectExt);
    ProposeSaveName(request);
    // Asks again after an invalid name or a declined replacement; the loop ends with an accepted
    // path, or with an empty one when the dialog is cancelled.
    for (;;) {
        const QString chosen = SelectSaveFile(request);
        if (chosen.isEmpty()) return chosen;
        if (!IsValidFileName(WideExtractFileName(chosen))) {
            Warn(Text("INF_FileNameInvalid"));
            continue;
        }
        // The dialog asked about the name as typed: a name that gains the extension may meet
        // another file, which is replaced only when the user says so.
        const QString path = WithProjectExt(chosen);
        if (path == chosen || !WideFileExists(path) || ConfirmReplace(path)) return path;
    }
}

bool TProjectCommands::ConfirmReplace(const QString& path) {
    return ShowAppMessageBox(m_window.WindowHandle(), Format(Text("INF_ReplaceProject"), {path}),
                             MB_YESNO | MB_ICONWARNING) == IDYES;
}

// The cursor is set back before Saved can open its warning, and only a successful save enters the
// recent list.
bool TProjectCommands::SaveAs(const QString& path) {
    Screen->SetCursor(crHourGlass);
    const bool saved = m_project->SaveToFile(path);
    if (saved) RememberProjectFile(path);
    Screen->SetCursor(crDefault);
    return Saved(saved);
}

// Callers settle unsaved changes first, because the open project is discarded before the new file
// is read and a failed load does not bring it back.
void TProjectCommands::LoadProj(const QString& path) {
    const TStallScope stall("open project");
    // Only a path with nothing there keeps the open project (a link that leads nowhere is named
    // as such); any other file that is no project (a folder, a pipe, a device) is refused by the
    // project's reader, which names the cause.
    if (!QFileInfo::exists(path)) {
        Warn(LostProjectText(path));
        // At this point there may be no project at all yet, and the window is then given an empty
        // one.
        if (!m_project) NewProject();
        return;
    }
    if (m_window.MakePageVisible()) {
        m_window.PausePlayer();
        // Taken while the old project is still alive, and hidden again only after the load has
        // ended either way.
        m_window.TakeSnapshot();
    }
    NewProjectObject();
    SendUsageEvent(QStringLiteral("reedit1"));
    if (LoadInBackground(path))
        Loaded(path);
    else
        LoadFailed();
    m_window.HideSnapshot();
}

// The flag returns to its former value on every way out, exceptions included. The job works on a
// plain pointer, so m_project must not be replaced until it has finished.
bool TProjectCommands::LoadInBackground(const QString& path) {
    const QScopedValueRollback loading(m_loading, true);
    TKQProj* project = m_project.get();
    return RunAsync([project, path] { return project->LoadFromFile(path); });
}

void TProjectCommands::Loaded(const QString& path) {
    // The test looks at the path the project holds after loading; without a file there, the recent
    // list stays as it was.
    if (WideFileExists(m_project->Path())) RememberProjectFile(path);
    m_window.BringWindowToFront();
    ShowWhatTheLoadLeftOut(m_window.WindowHandle(), *m_project);
    m_window.ShowPage(1);
}

// The object made for the failed load stays the current project, and the window goes back to page
// 0.
void TProjectCommands::LoadFailed() {
    Warn(m_project->LoadRefusal());
    m_window.DemoteProjectTheme();
    m_window.ShowPage(0);
}

// Unsaved changes are settled before the file dialog, yet cancelling that dialog still leaves the
// current project open.
void TProjectCommands::OpenProject() {
    if (m_window.ModalFormOpen() || !SaveChangesCheck()) return;
    PausePreview();
    const QString path = SelectOpenFile(Text("INF_TitleOpenProject"), ProjectFilter(),
                                        App->PathMgr->GetProjectPath());
    if (!path.isEmpty() && WideFileExists(path)) LoadProj(path);
}

// The path arrives as a global atom in LParam. It is read and the atom deleted before any early
// return, so an ignored message leaves no atom behind. A path equal to the open project's is not
// loaded again.
void TProjectCommands::OpenProjectFileMessage(TMessage& message) {
    const auto atom = ATOM(message.LParam);
    const QString path = GlobalGetAtomName(atom);
    GlobalDeleteAtom(atom);
    if (!m_window.WindowEnabled()) return;
    if (m_project && m_project->Path() == path) return;
    if (SaveChangesCheck()) LoadProj(path);
}

// A result of 1 tells the sender that the user kept the current project. Unlike NewProject, this
// switches no page.
void TProjectCommands::NewProjectMessage(TMessage& message) {
    if (SaveChangesCheck())
        NewProjectObject();
    else
        message.Result = 1;
}

void TProjectCommands::ProjectChangedMessage() {
    if (m_project && !m_project->IsModified()) m_project->SetModified();
}

void TProjectCommands::FillRecentMenu(TMenuItem* menu, TComponent* owner) {
    menu->Clear();
    App->FillRecentProjectsMenu(menu, TRecentClick(this, &TProjectCommands::OpenRecentClick),
                                owner);
}

void TProjectCommands::OpenRecentClick(TObject* sender) {
    const auto* item = dynamic_cast<TRecentProjectItem*>(sender);
    if (!item) return;
    // The path is copied first, since the save question can alter the recent list and
    // ProcessMessages can run other handlers; the menu item is not touched after this.
    const QString path = item->Path();
    if (!SaveChangesCheck()) return;
    Application->ProcessMessages();
    LoadProj(path);
}

// Joins the application name, the path or the untitled text, and the change mark, as in "Name -
// /folder/file *".
QString TProjectCommands::Caption() const {
    QString caption = App->GetAppName();
    if (!m_project) return caption;
    caption +=
        QStringLiteral(" - ") + (m_project->Untitled() ? Text("INF_UnTitled") : m_project->Path());
    // Only a change marks it: a new project has nothing to save yet.
    if (m_project->IsModified()) caption += QStringLiteral(" *");
    return caption;
}

void TProjectCommands::RefreshCaption() {
    // The caption shows the project once it is loaded and the window takes commands again.
    if (m_loading) return;
    const QString caption = Caption();
    if (m_window.WindowCaption() != caption) m_window.SetWindowCaption(caption);
}

bool TProjectCommands::CanSave() const {
    return !m_loading && m_project && m_project->IsModified();
}

// Needs a template but no change, so an unmodified project can still be saved under another name,
// whereas CanSave requires a modification.
bool TProjectCommands::CanSaveAs() const {
    return !m_loading && m_project && m_project->HasTemplate();
}

void TProjectCommands::PausePreview() {
    if (m_window.MakePageVisible()) m_window.PausePlayer();
}

void TProjectCommands::Warn(const QString& text) {
    ShowAppMessageBox(m_window.WindowHandle(), text, MB_ICONWARNING);
}
