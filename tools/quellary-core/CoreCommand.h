// A command of quellary-core: each source file of the tool registers its commands with one
// static CoreCommand each; main finds them by name.
#pragma once

#include <QStringList>

#include <functional>
#include <map>

namespace corecmd {

// Runs with the words after the command's name; answers the exit code.
using Runner = std::function<int(const QStringList& args)>;

struct CommandInfo {
    QString usage;
    Runner run;
};

inline std::map<QString, CommandInfo>& Commands() {
    static std::map<QString, CommandInfo> commands;
    return commands;
}

struct CoreCommand {
    CoreCommand(const QString& name, const QString& usage, Runner run) {
        Commands()[name] = CommandInfo{usage, std::move(run)};
    }
};

}  // namespace corecmd
