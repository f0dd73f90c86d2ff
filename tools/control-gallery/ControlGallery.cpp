// control-gallery: the skinned controls on show, in the program folder (its skin).
//
//   control-gallery --script FILE --log FILE [--shot FILE.png] [--skin DIR|none]
//       runs a script (ControlScript.h) against controls of any class of the skinned toolkit,
//       writes its log (ControlRunner.h; "-" for standard output) and a picture of the form's
//       client area
//   control-gallery --all-states -o SHEET.png [--skin DIR|none] [--class NAME]... [--cells DIR]
//                   [--oracles DIR]
//       every class, scene and state of the controls' scene table brought about by real input
//       and compared with its expected picture outside the text (AllStates.h)
//
// --skin DIR uses that skin folder, none no skin at all (the classic looks); without it the skin
// of the program folder (Skin/Default). A bad script line or a refused command ends the run
// with the message naming the line and exit code 1 (the log then holds what happened before
// it); bad arguments give exit code 2.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <stdexcept>

#include "AllStates.h"
#include "ControlRunner.h"
#include "GalleryFiles.h"
#include "SkinToolSupport.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQSkinUnits.h"
#include "kqcontrols/WindowedProgram.h"
#include "vcl/Application.h"

namespace {

constexpr int kBadArguments = 2;
constexpr TWindowedProgram kProgram{
    "control-gallery",
    "usage: control-gallery --script FILE --log FILE [--shot FILE.png] [--skin DIR|none]\n"
    "       control-gallery --all-states -o SHEET.png [--skin DIR|none] [--class NAME]... "
    "[--cells DIR] [--oracles DIR]",
    true};

struct TOptions {
    bool AllStates = false;
    QString Script;
    QString Log;
    QString Shot;
    QString Skin;
    TAllStatesOptions States;
};

// Every option but --all-states takes a value; --class may come more than once.
bool ReadOptions(const QStringList& arguments, TOptions& options) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (option == u"--all-states") {
            options.AllStates = true;
            continue;
        }
        if (++i >= arguments.size()) return false;
        const QString& value = arguments[i];
        if (option == u"--script") {
            options.Script = value;
        } else if (option == u"--log") {
            options.Log = value;
        } else if (option == u"--shot") {
            options.Shot = value;
        } else if (option == u"--skin") {
            options.Skin = value;
        } else if (option == u"-o") {
            options.States.Sheet = value;
        } else if (option == u"--class") {
            options.States.Classes << value;
        } else if (option == u"--cells") {
            options.States.Cells = value;
        } else if (option == u"--oracles") {
            options.States.Oracles = value;
        } else {
            return false;
        }
    }
    return true;
}

// One of the two modes with what it needs and nothing of the other.
bool ParseOptions(const QStringList& arguments, TOptions& options) {
    if (!ReadOptions(arguments, options)) return false;
    const TAllStatesOptions& states = options.States;
    const bool scriptParts =
        !options.Script.isEmpty() || !options.Log.isEmpty() || !options.Shot.isEmpty();
    const bool stateParts = !states.Sheet.isEmpty() || !states.Classes.isEmpty() ||
                            !states.Cells.isEmpty() || !states.Oracles.isEmpty();
    if (options.AllStates) return !states.Sheet.isEmpty() && !scriptParts;
    return !options.Script.isEmpty() && !options.Log.isEmpty() && !stateParts;
}

void Fail(const QString& message) {
    std::fprintf(stderr, "control-gallery: %s\n", message.toUtf8().constData());
}

// The skin the controls draw with: the folder asked for, none, or the program folder's own.
bool SelectSkin(const QString& choice) {
    if (choice == u"none") return true;
    const QString folder =
        choice.isEmpty()
            ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Skin/Default"))
            : choice;
    try {
        OpenSkinFolder(folder);
    } catch (const std::exception& error) {
        Fail(QString::fromStdString(error.what()));
        return false;
    }
    return true;
}

int RunScript(const TOptions& options) {
    TControlRunner runner;
    QString error;
    if (!RunScriptFile(
            options.Script, options.Log,
            [&](const QString& script) { runner.Run(ParseControlScript(script)); },
            [&] { return runner.Log(); }, error)) {
        Fail(error);
        return 1;
    }
    if (options.Shot.isEmpty()) return 0;
    if (!runner.Form()) {
        Fail(QStringLiteral("the script made no form to picture"));
        return 1;
    }
    if (WriteGalleryPicture(options.Shot, runner.SettledShot())) return 0;
    Fail(QStringLiteral("cannot write the picture %1").arg(options.Shot));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answered = AnswerBeforeWindows(kProgram, argc, argv)) return *answered;
    QApplication application(argc, argv);
    TOptions options;
    if (!ParseOptions(QApplication::arguments(), options)) {
        Fail(QString::fromUtf8(kProgram.Usage));
        return kBadArguments;
    }
    int result = kBadArguments;
    {
        const TImagingUnits imaging;
        {
            const TSkinUnits skin;
            Application->Initialize();
            RegisterControlClasses();
            if (SelectSkin(options.Skin)) {
                result = options.AllStates ? RunAllStates(options.States) : RunScript(options);
            }
        }
        DoneApplication();
    }
    return result;
}
