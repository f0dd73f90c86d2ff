// quellary-core links [--language NAME]: the address of every web page of the program, as the
// customization file beside the program gives it for the current (or the named) language.
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include "CoreCommand.h"
#include "core/LinkMgr.h"
#include "core/ZEBCustomizationClient.h"

namespace {

int ListLinks(const QStringList& args) {
    if (!args.isEmpty() && (args.size() != 2 || args[0] != QLatin1String("--language"))) {
        QTextStream(stderr) << "usage: quellary-core links [--language NAME]\n";
        return 2;
    }
    TZEBCustomize::LoadFile(
        QCoreApplication::applicationDirPath() + QStringLiteral("/Customization.xml"),
        TZEBCustomize::CurrentLanguage());
    if (!args.isEmpty()) TZEBCustomize::SetLanguage(args[1]);
    QTextStream out(stdout);
    for (const TWebLink& link : WebLinks()) out << link.name << ' ' << link.address() << '\n';
    return 0;
}

const corecmd::CoreCommand links(QStringLiteral("links"), QStringLiteral("[--language NAME]"),
                                 ListLinks, corecmd::Needs::NoWindows);

}  // namespace
