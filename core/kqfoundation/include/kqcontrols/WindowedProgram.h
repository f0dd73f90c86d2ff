// The first step of every program that shows windows (the program, quellary-shots, the
// galleries), taken before it makes its QApplication. Qt ends a process that finds no window
// system with an abort and the list of its platform plug-ins, as a start from a text console or
// an SSH session does; so --help and --version are answered here, without a window system, and a
// start without a display is told in one line that says how to run without one.
#pragma once

#include <optional>

struct TWindowedProgram {
    // The program's name, as its lines begin: "Quellary", "control-gallery".
    const char* Name;
    // The usage lines (without a last line feed), printed for --help and for wrong arguments.
    const char* Usage;
    // Whether the program also runs offscreen (QT_QPA_PLATFORM=offscreen), as the tools do; the
    // program itself is only of use on a screen.
    bool Offscreen;
};

// The exit code when the start ends here, nothing when the program goes on to its windows:
// with --help or --version as the first argument, 0 once the usage or the name and version (the
// program file's version note) is printed on standard output; 1 when neither the environment
// names a display (DISPLAY, WAYLAND_DISPLAY) or a Qt platform (QT_QPA_PLATFORM) nor the command
// line gives Qt's -platform option, once one line on standard error has said so and how to run
// the program without a display.
std::optional<int> AnswerBeforeWindows(const TWindowedProgram& program, int argc, char** argv);
