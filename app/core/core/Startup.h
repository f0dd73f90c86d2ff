// The program's start-up and shutdown without windows: the project path of the command line,
// the ordered start and end of the program's own units, the start-up hook (numbers in the C
// form, the application object, the customization, the helper-service client) and the exit hook
// that undoes it. The program's main runs, in this order:
//
//   TProgramUnits units;                         // unit initialisations, finalised in reverse
//   CommandLineProjectPath = ProjectPathArgument(ProgramArguments());
//   single instance (SingleInstance.h): a later start hands over and ends
//   ProcessPendingDeletes(); InitProcHook();
//   App->InitDataFolders(); ... message loop ...
//   ExitProcHook();
//
// On this platform the floating-point control word has no meaning (SSE arithmetic on x86-64 is
// already in the state the program wants), so the hooks leave it alone; the screen's pixel
// density is fixed at 96 by the class library, and there is no taskbar-button switch.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// The first argument when it names a project file (any case of ".vxp"), made absolute; empty
// otherwise. Kept for the whole run.
extern QString CommandLineProjectPath;
// `parameters` without the program's path.
QString ProjectPathArgument(const QStringList& parameters);

// The program's own unit initialisations in their order (imaging: blend forms, GDI+ and the
// picture classes; the skin engine; the form base's hint window class); the destructor runs the
// finalizations in reverse, after the share's own (settings flushed, customization texts and
// the project bridge released).
class TProgramUnits {
public:
    TProgramUnits();
    ~TProgramUnits();
    TProgramUnits(const TProgramUnits&) = delete;
    TProgramUnits& operator=(const TProgramUnits&) = delete;

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// The start-up hook: numbers are written and read in the C form for the whole run (LC_NUMERIC
// "C", and the C locale as Qt's default when the user's decimal separator is not '.'); the
// desktop's Secret Service becomes the program's password store (SecretServiceStore.h); the
// application object is created; the customization file beside the program is loaded for
// [System] DefLanguage; the helper-service client gets the product identifier and version and
// connects (the program works on without it). `exePath` names the program file (empty: the
// running one).
void InitProcHook(const QString& exePath = {});
// The exit hook: the number form put back, the application object freed, the password store's
// last writes waited for (a bounded wait), the helper told goodbye and released. Never throws.
void ExitProcHook();
