// A command of quellary-core: each source file of the tool registers its commands with one
// static CoreCommand each; main finds them by name.
#pragma once

#include <QStringList>

#include <functional>
#include <map>

namespace corecmd {

// Runs with the words after the command's name; answers the exit code.
using Runner = std::function<int(const QStringList& args)>;

// What a command needs of Qt: the window system (a QApplication, offscreen unless
// QT_QPA_PLATFORM names another platform), or none, for a command that reads and writes files
// and prints (a QCoreApplication: no platform plug-in is loaded, no font looked for).
enum class Needs { Windows, NoWindows };

struct CommandInfo {
    QString usage;
    Runner run;
    Needs needs = Needs::Windows;
};

inline std::map<QString, CommandInfo>& Commands() {
    static std::map<QString, CommandInfo> commands;
    return commands;
}

struct CoreCommand {
    CoreCommand(const QString& name, const QString& usage, Runner run,
                Needs needs = Needs::Windows) {
        Commands()[name] = CommandInfo{usage, std::move(run), needs};
    }
};

}  // namespace corecmd
