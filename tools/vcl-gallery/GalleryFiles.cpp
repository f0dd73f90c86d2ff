#include "GalleryFiles.h"

#include <QBuffer>
#include <QImage>

#include "GalleryRunner.h"
#include "GalleryScript.h"
#include "win/filecontents.h"

namespace {

constexpr std::size_t kMaxScriptBytes = 1 << 20;

bool WriteBytes(const std::string& path, const QByteArray& bytes) {
    return win::ReplaceFileContents(path, std::string_view(bytes.data(), bytes.size())) == 0;
}

bool WriteLog(const std::string& path, const QStringList& lines, QString& error) {
    QString text;
    for (const QString& line : lines) text += line + u'\n';
    if (WriteBytes(path, text.toUtf8())) return true;
    error = QStringLiteral("cannot write the log %1").arg(QString::fromStdString(path));
    return false;
}

bool WriteShot(const std::string& path, const QImage& shot, QString& error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (shot.save(&buffer, "PNG") && WriteBytes(path, bytes)) return true;
    error = QStringLiteral("cannot write the picture %1").arg(QString::fromStdString(path));
    return false;
}

}  // namespace

bool RunGalleryFiles(const TGalleryFiles& files, QString& error) {
    std::string script;
    if (win::ReadFileContents(files.Script, kMaxScriptBytes, script) != 0) {
        error =
            QStringLiteral("cannot read the script %1").arg(QString::fromStdString(files.Script));
        return false;
    }
    TGalleryRunner runner;
    try {
        runner.Run(ParseScript(QString::fromUtf8(script)));
    } catch (const EScriptError& scriptError) {
        QString logError;
        WriteLog(files.Log, runner.Log(), logError);
        error = scriptError.Message();
        return false;
    }
    if (!WriteLog(files.Log, runner.Log(), error)) return false;
    if (files.Shot.empty()) return true;
    if (!runner.Form()) {
        error = QStringLiteral("the script made no form to picture");
        return false;
    }
    return WriteShot(files.Shot, runner.Shot(), error);
}
