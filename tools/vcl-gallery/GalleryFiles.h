// A gallery run on files: the script read from a file, the log and the picture of the form
// written to files, as the vcl-gallery command runs it.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class TWinControl;

struct TGalleryFiles {
    std::string Script;
    std::string Log;
    std::string Shot;  // empty: no picture
};

// The script file's text (at most 1 MiB of UTF-8); false when it cannot be read.
bool ReadGalleryScript(const QString& path, QString& text);
// The log's lines, each ended by a line break, written to the file ("-": standard output);
// false when they could not be written.
bool WriteGalleryLog(const QString& path, const QStringList& lines);
// The control's client area as it paints itself (PaintTo into a 32-bit bitmap).
QImage ClientAreaPicture(TWinControl& control);
// The picture saved as a PNG file; false when it could not be written.
bool WriteGalleryPicture(const QString& path, const QImage& picture);

// Reads the script file and gives its text to `run` (which raises EScriptError for a bad line or
// a refused command), then writes the lines `log` answers, after a failure too (what happened
// before it). True when all went well; else `error` says what failed.
bool RunScriptFile(const QString& scriptPath, const QString& logPath,
                   const std::function<void(const QString& script)>& run,
                   const std::function<QStringList()>& log, QString& error);

// Runs the script and writes its log (after a failure too: what happened before it) and, when
// asked, the form's client area as a PNG picture. True when all went well; else `error` says
// what failed (a bad line or refused command names its line).
bool RunGalleryFiles(const TGalleryFiles& files, QString& error);
