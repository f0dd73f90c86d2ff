// quellary-shots: the program's real windows, started as the program starts them (the start-up
// hook, the data folders, the plug-ins and the main window behind the splash) but without the
// single-instance lock and without the welcome at start, in the program folder. Offscreen
// (QT_QPA_PLATFORM=offscreen) or on an X server such as Xvfb.
//
//   quellary-shots --shots DIR          the client areas of the splash, main, settings, about
//                                       and welcome windows as DIR/splash.png, main.png,
//                                       settings.png, about.png, welcome.png, the update
//                                       window's pages as DIR/update-*.png, and all of them
//                                       with their names on DIR/sheet.png (ShotsPictures.h)
//   quellary-shots --script FILE --log FILE
//                                       runs a script against the main window (ShotsScript.h)
//                                       and writes its log (ShotsRunner.h; "-" for standard
//                                       output)
//
// Both may be given (the pictures come first). A bad script line or a refused command ends the
// run with the message naming the line and exit code 1 (the log then holds what happened before
// it); a failed start-up gives 1 too, bad arguments 2.
#include <QApplication>
#include <cstdio>

#include "GalleryFiles.h"
#include "ShotsPictures.h"
#include "ShotsRunner.h"
#include "ShotsVideoHost.h"
#include "core/Startup.h"
#include "factorion/Factorion.h"
#include "shell/MainForm.h"
#include "shell/ProgramEntry.h"
#include "vcl/Application.h"
#include "vcl/VideoWindowHost.h"

namespace {

constexpr int kBadArguments = 2;

struct TOptions {
    QString Shots;
    QString Script;
    QString Log;
};

bool ParseOptions(const QStringList& arguments, TOptions& options) {
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) return false;
        const QString& value = arguments[i + 1];
        if (arguments[i] == u"--shots") {
            options.Shots = value;
        } else if (arguments[i] == u"--script") {
            options.Script = value;
        } else if (arguments[i] == u"--log") {
            options.Log = value;
        } else {
            return false;
        }
    }
    const bool script = !options.Script.isEmpty() || !options.Log.isEmpty();
    return options.Script.isEmpty() == options.Log.isEmpty() &&
           (script || !options.Shots.isEmpty());
}

void Fail(const QString& message) {
    std::fprintf(stderr, "quellary-shots: %s\n", message.toUtf8().constData());
}

int Run(const TOptions& options, TfrmKQMain& window, TShotsVideoHost& frames) {
    QString error;
    window.Show();
    Application->ProcessMessages();
    if (!options.Shots.isEmpty() &&
        !WriteWindowShots(TakeWindowShots(window), options.Shots, error)) {
        Fail(error);
        return 1;
    }
    if (options.Script.isEmpty()) return 0;
    TShotsRunner runner(window, options.Shots, &frames);
    if (RunScriptFile(
            options.Script, options.Log,
            [&](const QString& script) { runner.Run(ParseShotsScript(script)); },
            [&] { return runner.Log(); }, error)) {
        return 0;
    }
    Fail(error);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareDisplayEnvironment();
    QApplication application(argc, argv);
    TOptions options;
    if (!ParseOptions(QApplication::arguments(), options)) {
        Fail(QStringLiteral("usage: quellary-shots [--shots DIR] [--script FILE --log FILE]"));
        return kBadArguments;
    }
    int result = 1;
    {
        const TProgramUnits units;
        // The players' videos are drawn in frame windows from one host, as in the program; the
        // tool's host in front of it times the frames.
        TVideoWindowHost videoWindowHost;
        TShotsVideoHost frames(videoWindowHost);
        FCSetVideoWindowHost(&frames);
        TProgramWindows windows = ProgramWindows();
        windows.ReportFailure = Fail;
        auto* window = dynamic_cast<TfrmKQMain*>(StartProgram(windows));
        if (window) result = Run(options, *window, frames);
        EndProgram();
        FCSetVideoWindowHost(nullptr);
    }
    return result;
}
