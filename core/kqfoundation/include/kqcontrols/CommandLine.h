// The command line of WideFileUtils over a given argument list, so the program's own arguments
// and any other list read the same way. Arguments arrive already split (argv): an empty
// argument, the original's "" pair, is skipped as the original's reader skips it.
#pragma once

#include <QString>
#include <QStringList>

namespace commandline {

// The arguments after the program name, empty ones left out.
QStringList Parameters(const QStringList& arguments);
// The program's own argv, read from /proc/self/cmdline.
QStringList ProgramArguments();
// True when a parameter begins with one of the switch characters (any, when there are none)
// followed by `name`; `value` then receives the rest of that parameter.
bool FindSwitch(const QStringList& parameters, const QString& name, const QString& switchChars,
                bool ignoreCase, QString& value);

}  // namespace commandline
