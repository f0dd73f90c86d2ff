// Quellary: the slideshow and home-video maker's program.
#include <QApplication>

#include "core/StartupTrace.h"
#include "kqcontrols/WindowedProgram.h"
#include "shell/ProgramEntry.h"

int main(int argc, char** argv) {
    MarkStartup("libraries loaded");
    // An answer here ends the program before any QApplication exists.
    if (const auto answered =
            AnswerBeforeWindows({"Quellary", "usage: Quellary [PROJECT.vxp]", false}, argc, argv))
        return *answered;
    // Has to come before the QApplication, which reads the display's environment while it is
    // constructed.
    PrepareDisplayEnvironment();
    QApplication application(argc, argv);
    return ProgramMain(ProgramWindows());
}
