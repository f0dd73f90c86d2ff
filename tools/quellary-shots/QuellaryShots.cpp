// quellary-shots: the program's real windows, started as the program starts them (the start-up
// hook, the data folders, the plug-ins and the main window behind the splash) but without the
// single-instance lock and without the welcome at start, in the program folder. Offscreen
// (QT_QPA_PLATFORM=offscreen) or on an X server such as Xvfb. Unless QUELLARY_INI names the
// settings file, the program runs in a home of the tool's own (ToolHome): a person's settings,
// resources, data folder, caches and logs are neither read nor changed.
//
//   quellary-shots --shots DIR [--sheet]
//                                       the look book: the client areas of the splash, main,
//                                       settings, about, welcome and share windows and the
//                                       update window's pages (ShotsPictures.h), then every
//                                       page and every dialog and pop-up the script lines
//                                       open (ShotsBook.h), as DIR/NAME.png
//   quellary-shots --script FILE --log FILE [--shots DIR [--sheet]]
//                                       runs a script against the main window (ShotsScript.h)
//                                       and writes its log (ShotsRunner.h; "-" for standard
//                                       output); with --shots the windows of ShotsPictures.h
//                                       are pictured first and the script's lines picture
//                                       into DIR
//
// --sheet joins the run's pictures, each under its name, into DIR/sheet.png. A bad script line
// or a refused command ends the run with the message naming the line and exit code 1 (the log
// then holds what happened before it); a failed start-up gives 1 too, bad arguments 2. Standard
// error holds only such lines; Qt's notes and the encoder's log go to the run's log
// (ShotsRunLog.h).
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "GalleryFiles.h"
#include "GalleryScript.h"
#include "ShotsBook.h"
#include "ShotsPictures.h"
#include "ShotsRunLog.h"
#include "ShotsRunner.h"
#include "ShotsVideoHost.h"
#include "ToolSupport.h"
#include "core/Startup.h"
#include "factorion/FactorionLoader.h"
#include "kqcontrols/WindowedProgram.h"
#include "shell/MainForm.h"
#include "shell/ProgramEntry.h"
#include "vcl/Application.h"
#include "vcl/VideoWindowHost.h"

namespace {

constexpr int kBadArguments = 2;
constexpr TWindowedProgram kProgram{
    "quellary-shots", "usage: quellary-shots [--shots DIR [--sheet]] [--script FILE --log FILE]",
    true};

struct TOptions {
    QString Shots;
    QString Script;
    QString Log;
    bool Sheet = false;
};

bool ParseOptions(const QStringList& arguments, TOptions& options) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (name == u"--sheet") {
            options.Sheet = true;
            continue;
        }
        if (++i >= arguments.size()) return false;
        const QString& value = arguments[i];
        if (name == u"--shots") {
            options.Shots = value;
        } else if (name == u"--script") {
            options.Script = value;
        } else if (name == u"--log") {
            options.Log = value;
        } else {
            return false;
        }
    }
    const bool script = !options.Script.isEmpty() || !options.Log.isEmpty();
    return options.Script.isEmpty() == options.Log.isEmpty() &&
           (script || !options.Shots.isEmpty()) && (!options.Sheet || !options.Shots.isEmpty());
}

void Fail(const QString& message) {
    std::fprintf(PersonErrors(), "quellary-shots: %s\n", message.toUtf8().constData());
    std::fflush(PersonErrors());
}

// The look book's lines against the window; false (and `error`) when one is refused.
bool RunLookBook(TShotsRunner& runner, QString& error) {
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        error = QStringLiteral("cannot make a scratch folder for the look book's photos");
        return false;
    }
    try {
        runner.Run(ParseShotsScript(LookBookScript(scratch.path()).join(u'\n')));
    } catch (const EScriptError& refusal) {
        error = QStringLiteral("the look book stopped: %1").arg(refusal.Message());
        return false;
    }
    return true;
}

// The pictures of the run, the windows' first, joined on DIR/sheet.png.
bool WriteSheet(std::vector<TWindowShot> shots, const TShotsRunner& runner, const QString& folder,
                QString& error) {
    if (!ReadWindowShots(folder, runner.Pictures(), shots, error)) return false;
    return WriteWindowShots({{QStringLiteral("sheet"), ContactSheet(shots)}}, folder, error);
}

int Run(const TOptions& options, TfrmKQMain& window, TShotsVideoHost& frames) {
    QString error;
    window.Show();
    Application->ProcessMessages();
    std::vector<TWindowShot> shots;
    if (!options.Shots.isEmpty()) {
        shots = TakeWindowShots(window);
        if (!WriteWindowShots(shots, options.Shots, error)) {
            Fail(error);
            return 1;
        }
    }
    TShotsRunner runner(window, options.Shots, &frames);
    bool ran = true;
    if (options.Script.isEmpty()) {
        ran = RunLookBook(runner, error);
    } else {
        ran = RunScriptFile(
            options.Script, options.Log,
            [&](const QString& script) { runner.Run(ParseShotsScript(script)); },
            [&] { return runner.Log(); }, error);
    }
    if (ran && options.Sheet) ran = WriteSheet(std::move(shots), runner, options.Shots, error);
    if (ran) return 0;
    Fail(error);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answered = AnswerBeforeWindows(kProgram, argc, argv)) return *answered;
    const toolsupport::ToolHome home(kProgram.Name);
    if (!home.Ready()) {
        Fail(QStringLiteral("cannot make a home of its own in the temporary folder"));
        return 1;
    }
    MoveNotesToRunLog();
    PrepareDisplayEnvironment();
    QApplication application(argc, argv);
    TOptions options;
    if (!ParseOptions(QApplication::arguments(), options)) {
        Fail(QString::fromUtf8(kProgram.Usage));
        return kBadArguments;
    }
    int result = 1;
    {
        const TProgramUnits units;
        // The players' videos are drawn in frame windows from one host, as in the program; the
        // tool's host in front of it times the frames.
        TVideoWindowHost videoWindowHost;
        TShotsVideoHost frames(videoWindowHost);
        SetFactorionWindowHost(&frames);
        TProgramWindows windows = ProgramWindows();
        windows.ReportFailure = Fail;
        auto* window = dynamic_cast<TfrmKQMain*>(StartProgram(windows));
        if (window) result = Run(options, *window, frames);
        EndProgram();
        SetFactorionWindowHost(nullptr);
    }
    return result;
}
