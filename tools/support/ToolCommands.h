// What the Qt command-line tools share: bad arguments as TUsageError, running the command a
// tool's first argument names from its table of commands, and the main of a tool that draws
// with the toolkit offscreen.
#pragma once

#include <QApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>

#include "kqcontrols/ImagingUnits.h"
#include "vcl/Application.h"

// Bad arguments: the tool prints its usage and ends with code 2; given a line naming the argument
// that is wrong, it prints that line, after its own name, instead of the usage.
struct TUsageError {
    QString line;
};

using TToolCommands = std::map<QString, std::function<int(const QStringList&)>>;

// Runs the command named by arguments[1] with the arguments after it and answers its code:
// `usage()` for a missing or unknown name or a TUsageError without a line, "TOOL: LINE" and code
// 2 for one with a line, "error: MESSAGE" on standard error and code 1 for any other exception.
inline int RunToolCommand(const QStringList& arguments, const TToolCommands& commands,
                          int (*usage)()) {
    if (arguments.size() < 2) return usage();
    const auto command = commands.find(arguments[1]);
    if (command == commands.end()) return usage();
    try {
        return command->second(arguments.mid(2));
    } catch (const TUsageError& error) {
        if (error.line.isEmpty()) return usage();
        std::fprintf(stderr, "%s: %s\n", QFileInfo(arguments[0]).fileName().toUtf8().constData(),
                     error.line.toUtf8().constData());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return 1;
    }
}

// The main of a tool that draws with the toolkit: `run` with the command line, offscreen, inside
// the tool's own application with the toolkit's imaging units; the toolkit is shut down before
// the application ends. Answers `run`'s code.
inline int RunOffscreenTool(int argc, char** argv,
                            const std::function<int(const QStringList&)>& run) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int result = 0;
    {
        QApplication application(argc, argv);
        const TImagingUnits imaging;
        result = run(QApplication::arguments());
        DoneApplication();
    }
    return result;
}
