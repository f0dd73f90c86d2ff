// skin-tool: a skin folder from the command line, headless (offscreen), through the program's
// skin engine, drawing and animation: what the folder defines, states drawn as controls draw
// them, a sheet of every state, a hover fade, a frame animation, a progress bar and an image list.
//
//   skin-tool list FOLDER
//   skin-tool render FOLDER SKINNAME [--state N | --enabled 0|1 --hot --pressed --focused]
//             [--size WxH --frame K --pieces S --clip l,t,r,b --centre --noshrink
//              --bg 0xRRGGBB|checker] -o OUT.png
//   skin-tool sheet FOLDER -o SHEET.png
//   skin-tool fade FOLDER SKINNAME --size WxH -o PREFIX
//   skin-tool animate FOLDER SKINNAME --ticks T [--state N --size WxH] -o PREFIX
//   skin-tool progress FOLDER SKINNAME --size WxH --pos P --min A --max B [--text] -o OUT.png
//   skin-tool imagelist FOLDER SKINNAME -o STRIP.png
#include <cstdio>

#include "ToolCommands.h"

#include "SkinCommands.h"
#include "SkinToolSupport.h"
#include "kqcontrols/KQSkinUnits.h"

namespace {

int Usage() {
    std::fputs(
        "usage: skin-tool list FOLDER\n"
        "       skin-tool render FOLDER SKINNAME [--state N | --enabled 0|1 --hot --pressed\n"
        "                 --focused] [--size WxH --frame K --pieces S --clip l,t,r,b --centre\n"
        "                 --noshrink --bg 0xRRGGBB|checker] -o OUT.png\n"
        "       skin-tool sheet FOLDER -o SHEET.png\n"
        "       skin-tool fade FOLDER SKINNAME --size WxH -o PREFIX\n"
        "       skin-tool animate FOLDER SKINNAME --ticks T [--state N --size WxH] -o PREFIX\n"
        "       skin-tool progress FOLDER SKINNAME --size WxH --pos P --min A --max B [--text]\n"
        "                 -o OUT.png\n"
        "       skin-tool imagelist FOLDER SKINNAME -o STRIP.png\n",
        stderr);
    return 2;
}

int Run(const QStringList& arguments) {
    static const TToolCommands commands{
        {QStringLiteral("list"), RunListCommand},
        {QStringLiteral("render"), RunRenderCommand},
        {QStringLiteral("sheet"), RunSheetCommand},
        {QStringLiteral("fade"), RunFadeCommand},
        {QStringLiteral("animate"), RunAnimateCommand},
        {QStringLiteral("progress"), RunProgressCommand},
        {QStringLiteral("imagelist"), RunImageListCommand},
    };
    return RunToolCommand(arguments, commands, Usage);
}

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenTool(argc, argv, [](const QStringList& arguments) {
        const TSkinUnits skin;
        return Run(arguments);
    });
}
