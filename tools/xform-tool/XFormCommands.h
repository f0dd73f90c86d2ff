// The commands of xform-tool, each given the arguments after its name. Errors raise: bad
// arguments TUsageError (the tool prints its usage, code 2), anything else an Exception (the tool
// prints "error: MESSAGE", code 1).
#pragma once

#include <QString>
#include <QStringList>

#include "ToolCommands.h"

// A path of the file system for a path or mask that may name the tool's compiled-in files
// (":/languages/*.xml"): those matching the mask's file part are copied into a scratch folder
// that lives for the run, since the language manager lists and reads files of the file system.
QString LocalPath(const QString& path);

// load [--folder DIR] [--count N] [--lang FILE.xml] [--get NAME.PATH]... [--click NAME]...
//      [--shot FILE.png] CLASS|FILE.xfm
int RunLoadCommand(const QStringList& arguments);
// languages MASK; text FILE.xml KEY [DEFAULT]; strings [--full] [-o OUT.xml] FILE.xfm...
int RunLanguagesCommand(const QStringList& arguments);
int RunTextCommand(const QStringList& arguments);
int RunStringsCommand(const QStringList& arguments);
// calc fit|layout|size|trim|contrast ...
int RunCalcCommand(const QStringList& arguments);
// draw frame|border|focus|check|button ... -o FILE.png
int RunDrawCommand(const QStringList& arguments);
