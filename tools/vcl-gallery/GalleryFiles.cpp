/*
 * Takes one gallery run from files to files. RunGalleryFiles gives RunScriptFile two callbacks
 * over one runner: the first parses and runs the text, the second hands back the log, which
 * therefore still holds the lines from before a failure. The picture is drawn last, from the form
 * that same runner still holds, and only after script and log both went well. Failures travel as
 * false results up to the two Run functions, which put them into words in `error`.
 */
#include "GalleryFiles.h"

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "GalleryRunner.h"
#include "GalleryScript.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "win/filecontents.h"

namespace {

constexpr std::size_t kMaxScriptBytes = 1 << 20;

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    return win::ReplaceFileContents(path.toStdString(),
                                    std::string_view(bytes.data(), std::size_t(bytes.size()))) == 0;
}

}  // namespace

bool ReadGalleryScript(const QString& path, QString& text) {
    std::string bytes;
    if (win::ReadFileContents(path.toStdString(), kMaxScriptBytes, bytes) != 0) return false;
    text = QString::fromUtf8(bytes);
    return true;
}

bool WriteGalleryLog(const QString& path, const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) text += line.toUtf8() + '\n';
    if (path == u"-") {
        return std::fwrite(text.data(), 1, std::size_t(text.size()), stdout) ==
               std::size_t(text.size());
    }
    return WriteBytes(path, text);
}

QImage ClientAreaPicture(TWinControl& control) {
    // A form that draws its own frame paints it inside its widget: the client area lies where
    // the client origin falls in the widget.
    const QRect client(control.mapFromGlobal(control.ClientOrigin()),
                       QSize(control.ClientWidth(), control.ClientHeight()));
    const QRect whole = client.united(QRect(QPoint(0, 0), control.size()));
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(whole.width(), whole.height());
    control.PaintTo(bitmap.Canvas()->Handle(), 0, 0);
    QImage image(client.size(), QImage::Format_RGB32);
    for (int y = 0; y < client.height(); ++y) {
        const auto* row = static_cast<const std::uint32_t*>(bitmap.ScanLine(client.top() + y));
        std::memcpy(image.scanLine(y), row + client.left(), std::size_t(client.width()) * 4);
    }
    return image;
}

bool WriteGalleryPicture(const QString& path, const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory first, so a picture that cannot be encoded leaves the file at `path`
    // untouched.
    return picture.save(&buffer, "PNG") && WriteBytes(path, bytes);
}

bool RunScriptFile(const QString& scriptPath, const QString& logPath,
                   const std::function<void(const QString& script)>& run,
                   const std::function<QStringList()>& log, QString& error) {
    QString script;
    if (!ReadGalleryScript(scriptPath, script)) {
        error = QStringLiteral("cannot read the script %1").arg(scriptPath);
        return false;
    }
    try {
        run(script);
    } catch (const EScriptError& scriptError) {
        error = scriptError.Message();
    }
    // The log is written before `error` is looked at, so a failed script still leaves its log; the
    // script's own message wins over a failed write. `error` must come in empty, as the result is
    // read from it.
    if (!WriteGalleryLog(logPath, log()) && error.isEmpty()) {
        error = QStringLiteral("cannot write the log %1").arg(logPath);
    }
    return error.isEmpty();
}

bool RunGalleryFiles(const TGalleryFiles& files, QString& error) {
    TGalleryRunner runner;
    if (!RunScriptFile(
            QString::fromStdString(files.Script), QString::fromStdString(files.Log),
            [&](const QString& script) { runner.Run(ParseScript(script)); },
            [&] { return runner.Log(); }, error)) {
        return false;
    }
    if (files.Shot.empty()) return true;
    if (!runner.Form()) {
        error = QStringLiteral("the script made no form to picture");
        return false;
    }
    if (WriteGalleryPicture(QString::fromStdString(files.Shot), runner.Shot())) return true;
    error = QStringLiteral("cannot write the picture %1").arg(QString::fromStdString(files.Shot));
    return false;
}
