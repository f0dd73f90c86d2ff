// The file dialogs: TOpenDialog and TSaveDialog over QFileDialog.
//
// Filter is the VCL's "Text files|*.txt|All files|*.*" (pairs of a description and patterns
// separated by ";"), FilterIndex counts from 1. Execute shows the dialog modally and answers
// whether the user chose: FileName then holds the (first) chosen path and Files every chosen path
// (ofAllowMultiSelect); a save dialog adds DefaultExt to a name without an extension. The dialog
// is run through a replaceable runner, so tests answer it without showing a window.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "vcl/Component.h"

class QFileDialog;

enum TOpenOptionFlag : std::uint32_t {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofAllowMultiSelect = 1u << 9,
    ofPathMustExist = 1u << 11,
    ofFileMustExist = 1u << 12,
    ofCreatePrompt = 1u << 13,
    ofEnableSizing = 1u << 23,
};
using TOpenOptions = std::uint32_t;

// What a file dialog asks and what the user answered.
struct TFileDialogRequest {
    bool save = false;
    QString title;
    QString initialDir;
    QString fileName;
    QStringList nameFilters;  // Qt's form: "Text files (*.txt)"
    int filterIndex = 0;      // from 0
    TOpenOptions options = 0;
};
struct TFileDialogAnswer {
    bool accepted = false;
    QStringList files;
    int filterIndex = 0;  // from 0
};
using TFileDialogRunner = std::function<TFileDialogAnswer(const TFileDialogRequest&)>;
// Replaces how dialogs are run (an empty runner restores the QFileDialog).
void SetFileDialogRunner(TFileDialogRunner runner);
// The default runner: shows the QFileDialog for the request modally. A dialog that opens several
// files answers the names in its name row, in the order they stand there (TypedFileNames), also
// those its list does not pick (a name its filter or the hidden files leave out, a missing file, a
// folder), so that none the person typed is dropped unsaid: the caller tells which it cannot
// take. Picked with the mouse, the row holds the picked names.
TFileDialogAnswer RunQtFileDialog(const TFileDialogRequest& request);
// The files the name row of a file dialog names, as the person types them or the dialog writes
// its picks there: one name, or several, each in double quotes ("a.jpg" "b.mp4"; a word outside
// quotes is a name too). A name is taken from `folder` unless it is absolute or starts with "~"
// (a home folder) and no entry of that name lies in `folder`. A name may hold blanks and quotes:
// a quote followed by a blank or the end closes a quoted name where the name so closed exists,
// else at the first such quote; a row that names one existing entry whole is that one name.
// Empty names and repeats are left out.
QStringList TypedFileNames(const QString& text, const QString& folder);
// The QFileDialog for a request (what the default runner shows).
void ConfigureFileDialog(QFileDialog& dialog, const TFileDialogRequest& request);
// Qt's name filters for a VCL filter text ("Text|*.txt" gives "Text (*.txt)"; a description
// that already ends with its patterns keeps them once); pairs without patterns are left out.
QStringList NameFilters(const QString& filter);

class TOpenDialog : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(int FilterIndex READ FilterIndex WRITE SetFilterIndex)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
    Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
public:
    explicit TOpenDialog(TComponent* owner);

    QString Filter() const { return m_filter; }
    void SetFilter(const QString& value) { m_filter = value; }
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int value) { m_filterIndex = value; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& value) { m_fileName = value; }
    QStringList Files() const { return m_files; }
    QString InitialDir() const { return m_initialDir; }
    void SetInitialDir(const QString& value) { m_initialDir = value; }
    QString DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString& value) { m_defaultExt = value; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& value) { m_title = value; }
    TOpenOptions Options() const { return m_options; }
    void SetOptions(TOpenOptions value) { m_options = value; }

    virtual bool Execute();

protected:
    virtual bool IsSaveDialog() const { return false; }

private:
    QString WithDefaultExt(const QString& path) const;

    QString m_filter;
    int m_filterIndex = 1;
    QString m_fileName;
    QStringList m_files;
    QString m_initialDir;
    QString m_defaultExt;
    QString m_title;
    TOpenOptions m_options = ofHideReadOnly | ofEnableSizing;
};

class TSaveDialog : public TOpenDialog {
    Q_OBJECT
public:
    using TOpenDialog::TOpenDialog;

protected:
    bool IsSaveDialog() const override { return true; }
};
