// vcl-gallery: the main program's widget layer on show.
//
//   vcl-gallery                                   a window with one of every stock control
//   vcl-gallery --script FILE --log FILE [--shot FILE.png]
//                                                 runs a script (GalleryScript.h), writes its
//                                                 log and a picture of the form's client area
//
// A bad script line or a refused command ends the run with the message naming the line and
// exit code 1 (the log then holds what happened before it); bad arguments give exit code 2.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <string>

#include "GalleryRunner.h"
#include "GalleryScript.h"
#include "GalleryWindow.h"
#include "vcl/Application.h"
#include "win/filecontents.h"

namespace {

constexpr std::size_t kMaxScriptBytes = 1 << 20;

struct TOptions {
    std::string Script;
    std::string Log;
    std::string Shot;
};

bool ParseOptions(const QStringList& arguments, TOptions& options) {
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) return false;
        const std::string value = arguments[i + 1].toStdString();
        if (arguments[i] == QLatin1String("--script")) {
            options.Script = value;
        } else if (arguments[i] == QLatin1String("--log")) {
            options.Log = value;
        } else if (arguments[i] == QLatin1String("--shot")) {
            options.Shot = value;
        } else {
            return false;
        }
    }
    return options.Script.empty() == options.Log.empty() &&
           (options.Shot.empty() || !options.Script.empty());
}

void Fail(const QString& message) {
    std::fprintf(stderr, "vcl-gallery: %s\n", message.toUtf8().constData());
}

bool WriteLog(const TOptions& options, const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + u'\n';
    const QByteArray bytes = text.toUtf8();
    if (win::ReplaceFileContents(options.Log, std::string_view(bytes.data(), bytes.size())) == 0) {
        return true;
    }
    Fail(QStringLiteral("cannot write the log %1").arg(QString::fromStdString(options.Log)));
    return false;
}

bool WriteShot(const TOptions& options, const QImage& shot) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (shot.save(&buffer, "PNG") &&
        win::ReplaceFileContents(options.Shot, std::string_view(bytes.data(), bytes.size())) == 0) {
        return true;
    }
    Fail(QStringLiteral("cannot write the picture %1").arg(QString::fromStdString(options.Shot)));
    return false;
}

int RunScriptFile(const TOptions& options) {
    std::string script;
    if (win::ReadFileContents(options.Script, kMaxScriptBytes, script) != 0) {
        Fail(QStringLiteral("cannot read the script %1")
                 .arg(QString::fromStdString(options.Script)));
        return 1;
    }
    TGalleryRunner runner;
    try {
        runner.Run(ParseScript(QString::fromUtf8(script)));
    } catch (const EScriptError& error) {
        Fail(error.Message());
        WriteLog(options, runner.Log());
        return 1;
    }
    if (!WriteLog(options, runner.Log())) return 1;
    if (options.Shot.empty()) return 0;
    if (!runner.Form()) {
        Fail(QStringLiteral("the script made no form to picture"));
        return 1;
    }
    return WriteShot(options, runner.Shot()) ? 0 : 1;
}

int ShowGalleryWindow() {
    TGalleryRunner runner;
    BuildGalleryWindow(runner);
    Application->Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TOptions options;
    if (!ParseOptions(QApplication::arguments(), options)) {
        Fail(QStringLiteral("usage: vcl-gallery [--script FILE --log FILE [--shot FILE.png]]"));
        return 2;
    }
    Application->Initialize();
    const int result = options.Script.empty() ? ShowGalleryWindow() : RunScriptFile(options);
    DoneApplication();
    return result;
}
