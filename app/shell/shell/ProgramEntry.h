// The program's entry: one running program per user, the start-up hook, the splash window while
// the data folders, the encoder plug-ins and the main window are made, the welcome dialog, the
// message loop and the exit hook, in that order.
//
// A later start hands its project (the first argument when it names an existing project file;
// otherwise nothing, which only brings the running window forward) to the running program and
// ends without making a window; when the running program does not answer, the later start says
// so (standard error, and the failure report) and ends with 1. A start-up that fails (the resource
// library cannot be had) shows its message, makes no main window and ends with 1. The project named
// on the command line is posted to the main window (WM_OPENPROJECTFILE) once the welcome dialog is
// done, so it opens when the window shows.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TCustomForm;

// What the entry makes and shows, so a test can run the entry with windows of its own.
struct TProgramWindows {
    // Creates the main window as the application's main form (Application.CreateForm).
    std::function<TCustomForm*()> CreateMainForm;
    // The welcome dialog at start-up, with its "don't show again" box.
    std::function<void()> ShowWelcome;
    // Shows why the start-up failed, or that the running program does not answer a later
    // start; by default a message box that waits for the user (only on a screen a person sees,
    // for the later start).
    std::function<void(const QString& message)> ReportFailure;
    // The program file the application object is made for (empty: the running one).
    QString ExePath;
    // The arguments after the program's path (none: the running program's own).
    std::optional<QStringList> Arguments;
};

// Chooses the window system before the QApplication exists: X11 ("xcb", which positions its own
// windows; under Wayland through XWayland) unless the user chose a platform, and no scaling for
// high-density screens (the program draws at a fixed 96 pixels per inch).
void PrepareDisplayEnvironment();

// The program's own windows: the main window TfrmKQMain and the welcome dialog.
TProgramWindows ProgramWindows();

// The first start's start-up without the single-instance lock: the pending deletes, the start-up
// hook and the application object, then the data folders, the encoder plug-ins and the main
// window behind the splash window. Answers the main window (not shown yet), or null when the
// start-up failed (its message reported). The program's units must exist.
TCustomForm* StartProgram(const TProgramWindows& windows);
// The end of a run: the windows go while the application object lives, then the exit hook.
void EndProgram();

// Runs the program with these windows over the running QApplication; answers the exit code.
int ProgramMain(const TProgramWindows& windows);
