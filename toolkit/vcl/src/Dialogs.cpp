#include "vcl/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "vcl/Application.h"
#include "vcl/CaptureLoss.h"

namespace {

TFileDialogRunner& Runner() {
    static TFileDialogRunner runner;
    return runner;
}

}  // namespace

TFileDialogAnswer RunQtFileDialog(const TFileDialogRequest& request) {
    QFileDialog dialog;
    ConfigureFileDialog(dialog, request);
    TFileDialogAnswer answer;
    answer.accepted = dialog.exec() == QDialog::Accepted;
    answer.files = dialog.selectedFiles();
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
