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
#include <cstdio>

#include "GalleryFiles.h"
#include "GalleryRunner.h"
#include "GalleryWindow.h"
#include "kqcontrols/WindowedProgram.h"
#include "vcl/Application.h"

namespace {

constexpr TWindowedProgram kProgram{
    "vcl-gallery", "usage: vcl-gallery [--script FILE --log FILE [--shot FILE.png]]", true};

bool ParseOptions(const QStringList& arguments, TGalleryFiles& files) {
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) return false;
        const std::string value = arguments[i + 1].toStdString();
        if (arguments[i] == QLatin1String("--script")) {
            files.Script = value;
        } else if (arguments[i] == QLatin1String("--log")) {
            files.Log = value;
        } else if (arguments[i] == QLatin1String("--shot")) {
            files.Shot = value;
        } else {
            return false;
        }
    }
    return files.Script.empty() == files.Log.empty() &&
           (files.Shot.empty() || !files.Script.empty());
}

void Fail(const QString& message) {
    std::fprintf(stderr, "vcl-gallery: %s\n", message.toUtf8().constData());
}

int RunScript(const TGalleryFiles& files) {
    QString error;
    if (RunGalleryFiles(files, error)) return 0;
    Fail(error);
    return 1;
}

int ShowGalleryWindow() {
    TGalleryRunner runner;
    BuildGalleryWindow(runner);
    Application->Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answered = AnswerBeforeWindows(kProgram, argc, argv)) return *answered;
    QApplication application(argc, argv);
    TGalleryFiles files;
    if (!ParseOptions(QApplication::arguments(), files)) {
        Fail(QString::fromUtf8(kProgram.Usage));
        return 2;
    }
    Application->Initialize();
    const int result = files.Script.empty() ? ShowGalleryWindow() : RunScript(files);
    DoneApplication();
    return result;
}
