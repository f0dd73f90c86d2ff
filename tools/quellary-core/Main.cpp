// quellary-core COMMAND [ARGS...]: runs one command of the program's core without windows and
// prints what it did; without a known command it lists the commands.
//
// Every run starts and ends as the program does: the program's units start, files left for
// deletion are deleted, the start-up hook creates the application object and the data folder's
// contents (the log rotated), the command runs, and the exit hook empties the temp folder, saves
// the option records and closes the log. Windows are drawn offscreen unless QT_QPA_PLATFORM names
// another platform; a command that draws nothing runs without the window system.
#include <QApplication>
#include <QTextStream>
#include <exception>
#include <memory>

#include "CoreCommand.h"
#include "core/App.h"
#include "core/Startup.h"
#include "kqcontrols/WideFileUtils.h"

namespace {

int Usage() {
    QTextStream err(stderr);
    err << "usage: quellary-core COMMAND [ARGS...]\ncommands:\n";
    for (const auto& [name, info] : corecmd::Commands())
        err << "  " << name << ' ' << info.usage << '\n';
    return 2;
}

int Fail(const QString& message) {
    QTextStream(stderr) << "error: " << message << '\n';
    return 1;
}

// The application object the command needs (see corecmd::Needs).
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
    const auto found = argc > 1 ? corecmd::Commands().find(QString::fromLocal8Bit(argv[1]))
                                : corecmd::Commands().end();
    if (found != corecmd::Commands().end() && found->second.needs == corecmd::Needs::NoWindows)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty()) return Usage();
    auto found = corecmd::Commands().find(args.takeFirst());
    if (found == corecmd::Commands().end()) return Usage();

    TProgramUnits units;
    ProcessPendingDeletes();
    int code = 1;
    try {
        InitProcHook();
        App->InitDataFolders();
        code = found->second.run(args);
    } catch (const std::exception& error) {
        code = Fail(QString::fromUtf8(error.what()));
    } catch (...) {
        code = Fail(QStringLiteral("unknown failure"));
    }
    ExitProcHook();
    return code;
}
