// quellary-core COMMAND [ARGS...]: runs one command of the program's core without windows and
// prints what it did; without a known command it lists the commands.
#include "CoreCommand.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

int Usage() {
  QTextStream err(stderr);
  err << "usage: quellary-core COMMAND [ARGS...]\ncommands:\n";
  for (const auto& [name, info] : corecmd::Commands())
    err << "  " << name << ' ' << info.usage << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty())
    return Usage();
  auto found = corecmd::Commands().find(args.takeFirst());
  if (found == corecmd::Commands().end())
    return Usage();
  return found->second.run(args);
}
