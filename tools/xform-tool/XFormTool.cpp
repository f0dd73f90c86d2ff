// xform-tool: the toolkit's form files, language files and drawing helpers from the command line,
// headless (offscreen). The forms are the tool's own classes (ToolForms.h); its sample form files
// and language files are compiled in under ":/xforms" and ":/languages".
//
//   xform-tool load [--folder DIR] [--count N] [--lang FILE.xml] [--get NAME.PATH]...
//                   [--click NAME]... [--shot FILE.png] CLASS|FILE.xfm
//   xform-tool languages MASK
//   xform-tool text FILE.xml KEY [DEFAULT]
//   xform-tool strings [--full] [-o OUT.xml] FILE.xfm...
//   xform-tool calc fit L,T,R,B W H [keep] [center] [force]
//   xform-tool calc layout LAYOUT HALIGN VALIGN W H GW GH TW TH OFFSET MARGIN SPACING
//   xform-tool calc size N [PRECISION] | trim TEXT | contrast R,G,B
//   xform-tool draw frame W [rounded] | border INNER OUTER [highlight] | focus | check FLAGS |
//                   button FLAGS -o FILE.png
#include <cstdio>

#include "ToolCommands.h"

#include "XFormCommands.h"
#include "vcl/Exceptions.h"

namespace {

int Usage() {
    std::fputs(
        "usage: xform-tool load [--folder DIR] [--count N] [--lang FILE.xml] [--get NAME.PATH]...\n"
        "                       [--click NAME]... [--shot FILE.png] CLASS|FILE.xfm\n"
        "       xform-tool languages MASK\n"
        "       xform-tool text FILE.xml KEY [DEFAULT]\n"
        "       xform-tool strings [--full] [-o OUT.xml] FILE.xfm...\n"
        "       xform-tool calc fit L,T,R,B W H [keep] [center] [force]\n"
        "       xform-tool calc layout LAYOUT HALIGN VALIGN W H GW GH TW TH OFFSET MARGIN SPACING\n"
        "       xform-tool calc size N [PRECISION] | trim TEXT | contrast R,G,B\n"
        "       xform-tool draw frame W [rounded] | border INNER OUTER [highlight] | focus |\n"
        "                       check FLAGS | button FLAGS -o FILE.png\n",
        stderr);
    return 2;
}

int Run(const QStringList& arguments) {
    static const TToolCommands commands{
        {QStringLiteral("load"), RunLoadCommand},
        {QStringLiteral("languages"), RunLanguagesCommand},
        {QStringLiteral("text"), RunTextCommand},
        {QStringLiteral("strings"), RunStringsCommand},
        {QStringLiteral("calc"), RunCalcCommand},
        {QStringLiteral("draw"), RunDrawCommand},
    };
    return RunToolCommand(arguments, commands, Usage);
}

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenTool(argc, argv, Run);
}
