// The dialog helpers of the program's windows: choosing a folder (any, or one the program may
// write to) and choosing a file to save under; the open dialogs and the menu under a button come
// from core/Global.h. Main thread only.
//
// Folder paths come back with a trailing "/". File filters are the VCL's
// "Projects|*.vxp|Pictures|*.jpg;*.png" text, shown as Qt name filters.
//
// Tests and scripted runs answer the next file and folder dialogs from a queue instead of the
// user: while answers are queued, each dialog takes the next one (a path, several paths, or a
// cancel) without showing, and its request is recorded. Without queued answers the dialogs show
// as usual.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/Global.h"
#include "vcl/Dialogs.h"

class TWinControl;

// The folder dialog (Qt's own, titled with "INF_SelectDirectory"), starting in `folder` when it
// exists; on a choice `folder` becomes the trimmed path with a trailing "/" and the answer is
// true.
bool SelectFolder(TWinControl* owner, QString& folder);
// SelectFolder until the choice exists and may be written to; a read-only folder shows
// "INF_FolderReadOnly", a missing one "INF_FolderUnExists" (a warning box each) before the dialog
// opens again. False when cancelled.
bool SelectWritableFolder(TWinControl* owner, QString& folder);

// What the save dialog asks.
struct TSaveFileRequest {
    QString Title;  // what the file is saved as
    QString Filter;
    QString DefaultExt;  // added by the dialog to a name without an extension
    QString InitialDir;
    QString FileName;
};
// The save dialog, which asks before a file is overwritten; the chosen path, or empty when
// cancelled.
QString SelectSaveFile(const TSaveFileRequest& request);

// Queued answers for the next dialogs: a path, several paths, or a cancel.
void QueueDialogAnswer(const QString& path);
void QueueDialogFiles(const QStringList& paths);
void QueueDialogCancel();
// Drops the queued answers and the record of answered dialogs.
void ClearDialogAnswers();
// The requests of the dialogs answered from the queue, oldest first (a folder dialog's has the
// title and the initial folder).
const QList<TFileDialogRequest>& AnsweredDialogs();
