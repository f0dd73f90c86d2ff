// form-gallery: the program's windows on show, in the program folder (its skin, its English
// texts and its form files).
//
//   form-gallery                          each window kind in turn: a skinned form, the base
//                                         dialog, a message box, the wait window, the progress
//                                         window and the error list
//   form-gallery --shots DIR              the same, answered by itself, each window pictured
//                                         into DIR (made when missing)
//   form-gallery --script FILE --log FILE [--shots DIR]
//                                         runs a script (FormScript.h), writes its log
//                                         (FormRunner.h; "-" for standard output) and the
//                                         pictures it asks for
//
// A bad script line or a refused command ends the run with the message naming the line and exit
// code 1 (the log then holds what happened before it); bad arguments give exit code 2.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <cstdio>

#include "FormRunner.h"
#include "GalleryFiles.h"
#include "GalleryScript.h"
#include "SkinToolSupport.h"
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQSkinUnits.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WindowedProgram.h"
#include "vcl/Application.h"
#include "vcl/StockClasses.h"

namespace {

constexpr TWindowedProgram kProgram{
    "form-gallery", "usage: form-gallery [--script FILE --log FILE] [--shots DIR]", true};

struct TOptions {
    QString Script;
    QString Log;
    QString Shots;
};

bool ParseOptions(const QStringList& arguments, TOptions& options) {
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) return false;
        const QString& value = arguments[i + 1];
        if (arguments[i] == u"--script") {
            options.Script = value;
        } else if (arguments[i] == u"--log") {
            options.Log = value;
        } else if (arguments[i] == u"--shots") {
            options.Shots = value;
        } else {
            return false;
        }
    }
    return options.Script.isEmpty() == options.Log.isEmpty();
}

void Fail(const QString& message) {
    std::fprintf(stderr, "form-gallery: %s\n", message.toUtf8().constData());
}

// The program's set-up of what the windows use: the skin of the program folder, its English
// texts, the classes form files name and the toolkit's hint window.
bool PrepareProgram(QString& error) {
    const QDir folder(QCoreApplication::applicationDirPath());
    RegisterStockClasses();
    RegisterControlClasses();
    OpenSkinFolder(folder.filePath(QStringLiteral("Skin/Default"))).Reload();
    LoadLanguages(folder.filePath(QStringLiteral("Languages/*.xml")));
    if (!SelectLanguage(QStringLiteral("ENG"))) {
        error = QStringLiteral("no English texts in %1").arg(folder.filePath("Languages"));
        return false;
    }
    InstallFormBase();
    return true;
}

int RunScript(const TOptions& options) {
    TFormRunner runner(options.Shots);
    QString error;
    if (RunScriptFile(
            options.Script, options.Log,
            [&](const QString& script) { runner.Run(ParseFormScript(script)); },
            [&] { return runner.Log(); }, error)) {
        return 0;
    }
    Fail(error);
    return 1;
}

// The tour of window kinds; with a shot folder answered by itself and pictured, else answered by
// the user, the skinned form staying until the user closes it.
int RunTour(const QString& shots) {
    TFormRunner runner(shots, !shots.isEmpty());
    try {
        runner.Run(ParseFormScript(WindowTourScript(!shots.isEmpty())));
    } catch (const EScriptError& error) {
        Fail(error.Message());
        return 1;
    }
    if (!shots.isEmpty()) return 0;
    QWidget* form = Screen->FormCount() > 0 ? Screen->Forms(0) : nullptr;
    while (form && form->isVisible()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answered = AnswerBeforeWindows(kProgram, argc, argv)) return *answered;
    QApplication application(argc, argv);
    TOptions options;
    if (!ParseOptions(QApplication::arguments(), options)) {
        Fail(QString::fromUtf8(kProgram.Usage));
        return 2;
    }
    if (!options.Shots.isEmpty() && !QDir().mkpath(options.Shots)) {
        Fail(QStringLiteral("cannot make the folder %1").arg(options.Shots));
        return 1;
    }
    int result = 1;
    {
        const TImagingUnits imaging;
        {
            const TSkinUnits skin;
            Application->Initialize();
            QString error;
            if (!PrepareProgram(error)) {
                Fail(error);
            } else {
                result = options.Script.isEmpty() ? RunTour(options.Shots) : RunScript(options);
            }
        }
        DoneApplication();
    }
    return result;
}
