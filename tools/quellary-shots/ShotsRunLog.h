// Standard error of a quellary-shots run holds what a person must read: the tool's own lines (a
// failed start, a refused script line, bad arguments) and Qt's critical and fatal messages.
// Everything else written there while the program runs, by Qt (the offscreen platform's "This
// plugin does not support raise()" for every window raised ...), by the media libraries (the
// encoder's statistics) and by the programs the DVD steps start, goes to the run's log:
// quellary-shots.log in the program's state folder of the run's home ($XDG_STATE_HOME/Quellary),
// made anew by each run, which goes with the tool's own home unless QUELLARY_INI names the
// settings file.
#pragma once

#include <cstdio>

// Moves standard error to the run's log, after the run's home is set up and before the
// application starts; where the log cannot be made, standard error stays as it is.
void MoveNotesToRunLog();

// Where the tool's own lines go: the standard error the tool was started with.
std::FILE* PersonErrors();
