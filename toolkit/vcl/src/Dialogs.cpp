#include "vcl/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <optional>

#include <pwd.h>

#include "vcl/Application.h"
#include "vcl/CaptureLoss.h"

namespace {

TFileDialogRunner& Runner() {
    static TFileDialogRunner runner;
    return runner;
}

// The home folder a name starting with "~" stands for: the person's own for "~" and "~/...",
// the named person's for "~name" and "~name/..."; none for a person the system does not know.
std::optional<QString> HomeExpanded(const QString& name) {
    qsizetype end = name.indexOf(u'/');
    if (end < 0) end = name.size();
    if (end == 1) return QDir::homePath() + name.mid(1);
    const QByteArray user = name.mid(1, end - 1).toLocal8Bit();
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (getpwnam_r(user.constData(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return std::nullopt;
    return QString::fromLocal8Bit(found->pw_dir) + name.mid(end);
}

// A name of the row as a path: an absolute name as it is, a home folder's name expanded unless
// the folder holds an entry of that very name, any other name taken from the folder.
QString TypedPath(const QString& name, const QString& folder) {
    if (QDir::isAbsolutePath(name)) return name;
    const QString inFolder = folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
    if (name.startsWith(u'~') && !QFileInfo::exists(inFolder)) {
        if (const std::optional<QString> home = HomeExpanded(name)) return *home;
    }
    return inFolder;
}

// Where the quoted name opened just before `start` ends: at the first quote followed by a blank
// or the end of the row whose name exists, else at the first such quote, else at the end.
qsizetype QuotedNameEnd(const QString& text, qsizetype start, const QString& folder) {
    qsizetype first = -1;
    for (qsizetype at = text.indexOf(u'"', start); at >= 0; at = text.indexOf(u'"', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] != u' ') continue;
        if (QFileInfo::exists(TypedPath(text.mid(start, at - start), folder))) return at;
        if (first < 0) first = at;
    }
    return first >= 0 ? first : text.size();
}

// The files a dialog that opens several files answers: the names of its name row, else (a
// native dialog has no row) what it picked.
QStringList AnsweredFiles(const QFileDialog& dialog) {
    const auto* row = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (dialog.fileMode() == QFileDialog::ExistingFiles && row) {
        const QStringList typed = TypedFileNames(row->text(), dialog.directory().absolutePath());
        if (!typed.isEmpty()) return typed;
    }
    return dialog.selectedFiles();
}

}  // namespace

QStringList TypedFileNames(const QString& text, const QString& folder) {
    if (text.isEmpty()) return {};
    const QString whole = TypedPath(text, folder);
    if (!text.contains(u'"') || QFileInfo::exists(whole)) return {whole};
    QStringList files;
    for (qsizetype at = 0; at < text.size();) {
        if (text[at] == u' ') {
            ++at;
            continue;
        }
        qsizetype start = at;
        qsizetype end = 0;
        if (text[at] == u'"') {
            start = at + 1;
            end = QuotedNameEnd(text, start, folder);
        } else {
            end = text.indexOf(u' ', at);
            if (end < 0) end = text.size();
        }
        const QString name = text.mid(start, end - start);
        if (!name.isEmpty()) files << TypedPath(name, folder);
        at = end + 1;
    }
    files.removeDuplicates();
    return files;
}

TFileDialogAnswer RunQtFileDialog(const TFileDialogRequest& request) {
    QFileDialog dialog;
    ConfigureFileDialog(dialog, request);
    TFileDialogAnswer answer;
    answer.accepted = dialog.exec() == QDialog::Accepted;
    answer.files = AnsweredFiles(dialog);
    answer.filterIndex = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    return answer;
}

void SetFileDialogRunner(TFileDialogRunner runner) {
    Runner() = std::move(runner);
}

QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].trimmed();
        if (patterns.isEmpty()) continue;
        QString spaced = patterns;
        spaced.replace(u';', u' ');
        // A description that already ends with its patterns ("Projects (*.vxp)") names them
        // once; Qt reads the patterns from the last parentheses.
        QString description = parts[i].trimmed();
        for (const QString& named : {patterns, spaced}) {
            const QString tail = QStringLiteral("(%1)").arg(named);
            if (description.endsWith(tail)) description.chop(tail.size());
        }
        filters << QStringLiteral("%1 (%2)").arg(description.trimmed(), spaced);
    }
    return filters;
}

void ConfigureFileDialog(QFileDialog& dialog, const TFileDialogRequest& request) {
    dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.save) {
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setFileMode((request.options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                                  : QFileDialog::ExistingFile);
    }
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.options & ofOverwritePrompt));
    // Patterns match names whatever their case: a camera's IMG_0001.JPG is a "*.jpg" picture.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (!request.nameFilters.isEmpty()) {
        dialog.setNameFilters(request.nameFilters);
        const int index = std::clamp(request.filterIndex, 0, int(request.nameFilters.size()) - 1);
        dialog.selectNameFilter(request.nameFilters[index]);
    }
    if (!request.initialDir.isEmpty()) dialog.setDirectory(request.initialDir);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
}

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

bool TOpenDialog::Execute() {
    TFileDialogRequest request;
    request.save = IsSaveDialog();
    request.title = m_title;
    request.initialDir = m_initialDir;
    request.fileName = m_fileName;
    request.nameFilters = NameFilters(m_filter);
    request.filterIndex = std::max(m_filterIndex, 1) - 1;
    request.options = m_options;
    CancelCapture();
    const TFileDialogAnswer answer = Runner() ? Runner()(request) : RunQtFileDialog(request);
    if (!answer.accepted || answer.files.isEmpty()) return false;
    m_files.clear();
    for (const QString& file : answer.files) m_files << WithDefaultExt(file);
    m_fileName = m_files.front();
    if (answer.filterIndex >= 0) m_filterIndex = answer.filterIndex + 1;
    return true;
}

// A save dialog's name without an extension gets DefaultExt.
QString TOpenDialog::WithDefaultExt(const QString& path) const {
    if (!IsSaveDialog() || m_defaultExt.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    QString extension = m_defaultExt;
    if (extension.startsWith(u'.')) extension.remove(0, 1);
    return path + u'.' + extension;
}
