/*
 * Asks the user for folders and save files, and can answer from a queue instead of showing a
 * dialog. Enqueue installs a runner that uses up queued answers in order and shows the real dialog
 * once none is left. Each request answered from the queue is recorded for AnsweredDialogs. Both
 * lists are shared by the whole process and last until ClearDialogAnswers empties them.
 */
#include "shell/ShellDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <optional>

#include "core/Global.h"
#include "kqcontrols/KQMessageBox.h"
#include "vcl/CaptureLoss.h"
#include "vcl/Controls.h"

namespace {

// A queued answer: the chosen paths, or none for a cancel.
using TQueuedAnswer = std::optional<QStringList>;

QList<TQueuedAnswer>& QueuedAnswers() {
    static QList<TQueuedAnswer> answers;
    return answers;
}

QList<TFileDialogRequest>& AnsweredRequests() {
    static QList<TFileDialogRequest> requests;
    return requests;
}

// The queue must not be empty, since takeFirst needs an element; both callers check this first. A
// queued cancel gives accepted = false and no files, and the filter index is passed back from the
// request unchanged.
TFileDialogAnswer TakeAnswer(const TFileDialogRequest& request) {
    AnsweredRequests().append(request);
    const TQueuedAnswer queued = QueuedAnswers().takeFirst();
    TFileDialogAnswer answer;
    answer.accepted = queued.has_value();
    if (queued) answer.files = *queued;
    answer.filterIndex = request.filterIndex;
    return answer;
}

// The file dialogs take a queued answer while there is one, else show.
TFileDialogAnswer RunQueuedFileDialog(const TFileDialogRequest& request) {
    if (QueuedAnswers().isEmpty()) return RunQtFileDialog(request);
    return TakeAnswer(request);
}

// The runner stays installed after the queue runs dry, which is harmless to later dialogs because
// it then passes them on to RunQtFileDialog.
void Enqueue(TQueuedAnswer answer) {
    SetFileDialogRunner(RunQueuedFileDialog);
    QueuedAnswers().append(std::move(answer));
}

QString ExistingFolderOrEmpty(const QString& folder) {
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

// The folder the user chose in Qt's own folder dialog, or none.
std::optional<QString> RunFolderDialog(TWinControl* owner, const TFileDialogRequest& request) {
    CancelCapture();
    QFileDialog dialog(owner, request.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (!request.initialDir.isEmpty()) dialog.setDirectory(request.initialDir);
    // An accepted dialog without a selection counts as a cancel, which also keeps front() off an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

// The folder dialog does not go through the installed runner, so the queue is checked here as
// well.
std::optional<QString> ChooseFolder(TWinControl* owner, const TFileDialogRequest& request) {
    if (QueuedAnswers().isEmpty()) return RunFolderDialog(owner, request);
    const TFileDialogAnswer answer = TakeAnswer(request);
    if (!answer.accepted || answer.files.isEmpty()) return {};
    return answer.files.front();
}

// "/tmp/work" becomes "/tmp/work/", while "/" stays as it is.
QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The language key of what keeps the program from writing to the folder; empty when nothing
// does.
QString FolderProblem(const QString& folder) {
    // Existence is tested first, so a missing folder gets its own message and not the read-only
    // one.
    if (!QDir(folder).exists()) return QStringLiteral("INF_FolderUnExists");
    if (IsFolderReadOnly(folder)) return QStringLiteral("INF_FolderReadOnly");
    return {};
}

HWND OwnerHandle(TWinControl* owner) {
    return owner ? owner->Handle() : nullptr;
}

}  // namespace

// `folder` is both the starting place and the result: it changes only when a folder is chosen, and
// then ends in a slash.
bool SelectFolder(TWinControl* owner, QString& folder) {
    TFileDialogRequest request;
    request.title = Translate(QStringLiteral("INF_SelectDirectory"));
    request.initialDir = ExistingFolderOrEmpty(folder);
    const std::optional<QString> chosen = ChooseFolder(owner, request);
    if (!chosen) return false;
    folder = WithTrailingSlash(chosen->trimmed());
    return true;
}

// Asks again until the folder passes or the user cancels. A refused folder stays in `folder`, so
// the next round starts there if it exists, and after a cancel the caller may find it there; use
// the value only on true.
bool SelectWritableFolder(TWinControl* owner, QString& folder) {
    while (SelectFolder(owner, folder)) {
        const QString problem = FolderProblem(folder);
        if (problem.isEmpty()) return true;
        ShowAppMessageBox(OwnerHandle(owner), Translate(problem), MB_ICONWARNING);
    }
    return false;
}

QString SelectSaveFile(const TSaveFileRequest& request) {
    TSaveDialog dialog(nullptr);
    dialog.SetTitle(request.Title);
    dialog.SetOptions(ofHideReadOnly | ofOverwritePrompt | ofEnableSizing);
    dialog.SetFilter(request.Filter);
    dialog.SetDefaultExt(request.DefaultExt);
    // A folder that no longer exists is passed on as empty.
    dialog.SetInitialDir(ExistingFolderOrEmpty(request.InitialDir));
    dialog.SetFileName(request.FileName);
    if (!dialog.Execute()) return {};
    return dialog.FileName();
}

void QueueDialogAnswer(const QString& path) {
    Enqueue(QStringList{path});
}

void QueueDialogFiles(const QStringList& paths) {
    Enqueue(paths);
}

// A cancel is queued as no value, unlike an empty list, which is an accepted answer without files;
// ChooseFolder treats both as no choice.
void QueueDialogCancel() {
    Enqueue(std::nullopt);
}

void ClearDialogAnswers() {
    QueuedAnswers().clear();
    AnsweredRequests().clear();
}

// Refers to the live list: later queued answers add to it and ClearDialogAnswers empties it.
const QList<TFileDialogRequest>& AnsweredDialogs() {
    return AnsweredRequests();
}
