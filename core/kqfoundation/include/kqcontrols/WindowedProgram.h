// The first step of every program that shows windows (the program, quellary-shots, the
// galleries), taken before it makes its QApplication. Qt ends a process that finds no window
// system with an abort and the list of its platform plug-ins, as a start from a text console, an
// SSH session with a stale DISPLAY or a Wayland session without XWayland does; so --help and
// --version are answered here, without a window system, and a start where the windows cannot
// be shown is told in one line why and how to run without a display.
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
// program file's version note) is printed on standard output. 1, once one line on standard error
// has said why and how to run the program without a display, when neither the environment names
// a display (DISPLAY, WAYLAND_DISPLAY) or a Qt platform (QT_QPA_PLATFORM) nor the command line
// gives Qt's -platform option; and when the windows would go to an X server (no platform named,
// or xcb) but DISPLAY is not set, or the X server it names does not accept a connection within
// ten seconds (none there, a refused port, a host that does not answer). Any other platform
// named (offscreen among them) is left to Qt.
std::optional<int> AnswerBeforeWindows(const TWindowedProgram& program, int argc, char** argv);
