// Quellary: the slideshow and home-video maker's program.
#include <QApplication>

#include "core/StartupTrace.h"
#include "shell/ProgramEntry.h"

int main(int argc, char** argv) {
    MarkStartup("libraries loaded");
    PrepareDisplayEnvironment();
    QApplication application(argc, argv);
    return ProgramMain(ProgramWindows());
}
