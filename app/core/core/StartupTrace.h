// The start-up trace: when QUELLARY_STARTUP_TRACE names a file, the program appends one line
// per instant of its start-up to it, "NAME MILLISECONDS", the time since the process was
// executed (its start time in /proc/self/stat, so the loading of the shared libraries before
// main counts). Each name is written once, at its first mark; the file is written line by line
// as the instants pass, so a bench can read it while the program runs. Without the variable a
// mark costs one check of a flag. Main thread only.
//
// The instants, in their usual order: "libraries loaded" (main runs), "skin read", "splash first
// paint", "forms read" (the main window's form file), "themes listed", "player created" (the make
// page's), "main window first paint" or, when the welcome dialog comes first, "welcome first
// paint", "idle message loop" (the event loop waits with nothing left to do after the first of
// those two painted) and "thumbnails" (the theme board's first picture drawn: the board's first
// paint asks a worker thread for the pictures and draws each as it arrives, so this usually
// comes after the window's first paint).
#pragma once

class QWidget;

// Writes "NAME MILLISECONDS" when this is the first mark of `name` and the trace is on.
void MarkStartup(const char* name);
// Writes "NAME VALUE" (a count the bench needs, such as the main window's number of widgets)
// when the trace is on.
void NoteStartup(const char* name, long long value);
// Marks "idle message loop" the first time the thread's event loop waits with nothing left to
// do after the main window painted (nothing when the trace is off).
void MarkStartupIdleLoop();
// Marks `name` once the top-level `window` has first painted itself and handed its pixels to
// the window system (the end of the expose or update that painted it), then watches for
// the idle message loop when `thenIdle`. Nothing when the trace is off.
void MarkFirstPaint(QWidget* window, const char* name, bool thenIdle);
// The milliseconds since the process was executed.
double MillisecondsSinceExec();
