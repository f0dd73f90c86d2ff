// Quellary: the slideshow and home-video maker's program.
#include <QApplication>

#include "shell/ProgramEntry.h"

int main(int argc, char** argv) {
    PrepareDisplayEnvironment();
    QApplication application(argc, argv);
    return ProgramMain(ProgramWindows());
}
