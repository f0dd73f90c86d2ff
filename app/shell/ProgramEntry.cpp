#include "shell/ProgramEntry.h"

#include <dlfcn.h>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "base/com/ModuleLoader.h"
#include "core/App.h"
#include "core/Global.h"
#include "core/MoxResourceLib.h"
#include "core/Notifications.h"
#include "core/SingleInstance.h"
#include "core/StallWatch.h"
#include "core/Startup.h"
#include "core/StartupTrace.h"
#include "factorion/FactorionLoader.h"
#include "kqcontrols/CommandLine.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/WideFileUtils.h"
#include "mediary/Mediary.h"
#include "output/Burner.h"
#include "shell/BurnerPrompt.h"
#include "shell/MainForm.h"
#include "shell/MakePage.h"
#include "shell/OutputPage.h"
#include "shell/SplashForm.h"
#include "shell/StartForm.h"
#include "shell/ThemeMainPage.h"
#include "transcora/Transcora.h"
#include "vcl/Application.h"
#include "vcl/Exceptions.h"
#include "vcl/SysUtils.h"
#include "vcl/VideoWindowHost.h"
#include "views/ResPlayer.h"
#include "win/resulttext.h"

namespace {

void ShowFailure(const QString& message) {
    Application->MessageBox(message, QStringLiteral("Quellary"), MB_OK | MB_ICONERROR);
}

// The encoder check of the encoder set-up library (over FFmpeg), loaded for it from the program
// folder; nothing when the library cannot be loaded (the loader traces why).
void CheckEncoders() {
    static const auto check =
        ProgramLibraryExport<decltype(&FCInitPlugins)>("libTranscora.so", "FCInitPlugins");
    if (check) check();
}

// Loads the players' object factory (over FFmpeg) ahead of the first player, which then finds its
// libraries mapped. Only loaded: the first object made installs the window host as ever, and
// traces why when the library cannot be loaded.
void PreloadPlayerLibrary() {
    std::string error;
    if (void* library = LoadModule(ProgramFolder() + "/libFactorion.so", error)) dlclose(library);
}

// The players' library is preloaded and the encoders are checked beside the start-up, on a thread
// of their own: loading FFmpeg's libraries takes about as long as reading the main window, and
// nothing waits for the check's answer (it only traces the encoders that are missing). The
// program's end waits for the thread, and so does an exit that skips that end.
struct TMediaLibraryLoads {
    ~TMediaLibraryLoads() { Await(); }
    void Start() {
        if (thread.joinable()) return;
        thread = std::thread([] {
            PreloadPlayerLibrary();
            CheckEncoders();
        });
    }
    void Await() {
        if (thread.joinable()) thread.join();
    }
    std::thread thread;
};

TMediaLibraryLoads& MediaLibraryLoads() {
    static TMediaLibraryLoads loads;
    return loads;
}

// True when the program runs on a screen a person sees (not Qt's offscreen or minimal platform,
// where a message box would wait for a click that never comes).
bool ShowsWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The language text that says why the media list cannot be read.
constexpr win::ResultText kMediaListFaultKeys[] = {
    {MEDIARY_E_LIST_LINK_LOOP, "INF_MediaListLinkLoop"},
    {MEDIARY_E_LIST_UNREADABLE, "INF_MediaListUnreadable"},
    {MEDIARY_E_LIST_TOO_LARGE, "INF_MediaListTooLarge"},
    {MEDIARY_E_LIST_CUT_SHORT, "INF_MediaListCutShort"},
    {MEDIARY_E_LIST_NOT_XML, "INF_MediaListNotXml"},
    {MEDIARY_E_LIST_NOT_A_LIST, "INF_MediaListNotAList"},
};

// Names a media list the media-file library could not read, in the log and to the person; the
// library left it as it is.
void TellDamagedMediaList(HWND owner) {
    const TAVFileResourceMgr* files = ResourceLib ? ResourceLib->AVFileMgr() : nullptr;
    const TMediaListFault fault = files ? files->ListFault() : TMediaListFault();
    const char* key = win::TextOfResult(fault.Code, kMediaListFaultKeys);
    if (!key) return;
    WriteLog(QStringLiteral("The media list %1 %2: %3; it is left as it is")
                 .arg(fault.Path, QLatin1String(MediaryListFaultVerb(fault.Code)),
                      QLatin1String(MediaryListFaultText(fault.Code))),
             llWarning);
    // A link in a circle is not damaged: there is no file to read.
    const QString sentence = fault.Code == MEDIARY_E_LIST_LINK_LOOP
                                 ? QStringLiteral("INF_MediaListNotRead")
                                 : QStringLiteral("INF_MediaListDamaged");
    const QString text = Format(Translate(sentence), {fault.Path, Translate(QLatin1String(key))});
    ShowAppMessageBox(owner, text, MB_OK | MB_ICONWARNING);
}

// A later start: brings the running window forward and hands it the command line's project
// when that file exists. When the running copy does not take it (stopped, hanging, or holding
// the lock without listening), the person is told, on standard error and in a message box, and
// the start ends with 1.
int HandOverToRunningProgram(const TProgramWindows& windows) {
    const QString path =
        QFileInfo::exists(CommandLineProjectPath) ? CommandLineProjectPath : QString();
    if (TSingleInstance::HandOver(path) == THandOver::HandedOver) return 0;
    const QString message = QStringLiteral(
        "Quellary is already running but does not answer. Wait for it, or end it, then start "
        "Quellary again.");
    std::fprintf(stderr, "Quellary: %s\n", message.toLocal8Bit().constData());
    if (windows.ReportFailure)
        windows.ReportFailure(message);
    else if (ShowsWindows())
        ShowFailure(message);
    return 1;
}

// The data folders, the disc burner (its questions asked in the program's message box), the
// encoder plug-ins and the main window, behind the splash window; the main window, or null when
// the start-up failed (its message shown).
TCustomForm* StartBehindSplash(const TProgramWindows& windows) {
    const TStallScope stall("start-up");
    ShowSplash();
    // Started once the splash is on the screen: its loading of FFmpeg's libraries, which the
    // players of the main window load too, then runs while the data folders and forms are read.
    MediaLibraryLoads().Start();
    std::exception_ptr failure;
    TCustomForm* mainForm = nullptr;
    try {
        App->InitDataFolders();
        BindBurnerPrompt(*JQBurner());
        mainForm = windows.CreateMainForm();
        MarkFirstPaint(mainForm, "main window first paint", true);
        if (mainForm) NoteStartup("main window widgets", mainForm->findChildren<QWidget*>().size());
    } catch (...) {
        failure = std::current_exception();
    }
    FreeSplash();
    if (!failure) return mainForm;
    const QString message = ExceptionMessage(failure);
    WriteLog(QStringLiteral("The start-up failed: ") + message, llError);
    (windows.ReportFailure ? windows.ReportFailure : ShowFailure)(message);
    return nullptr;
}

// The first start, from the start-up hook to the exit hook. The players' frame windows come from
// one window host, installed before the first window that can play and removed after the last
// window has gone.
int RunFirstInstance(const TProgramWindows& windows, TSingleInstance& instance) {
    TVideoWindowHost videoWindowHost;
    SetFactorionWindowHost(&videoWindowHost);
    TCustomForm* mainForm = StartProgram(windows);
    if (mainForm) {
        instance.SetMainWindow(mainForm->Handle());
        TellDamagedMediaList(mainForm->Handle());
        if (GetShowStart()) windows.ShowWelcome();
        if (!CommandLineProjectPath.isEmpty())
            PostOpenProjectFile(mainForm->Handle(), CommandLineProjectPath);
        Application->Run();
    }
    EndProgram();
    SetFactorionWindowHost(nullptr);
    return mainForm ? 0 : 1;
}

// The stall watchdog of the run, when QUELLARY_STALL_LOG asks for one.
std::unique_ptr<TStallWatch>& ProgramStallWatch() {
    static std::unique_ptr<TStallWatch> watch;
    return watch;
}

}  // namespace

TCustomForm* StartProgram(const TProgramWindows& windows) {
    ProgramStallWatch() = StallWatchFromEnvironment();
    ProcessPendingDeletes();
    InitProc = [exe = windows.ExePath] { InitProcHook(exe); };
    Application->Initialize();
    return StartBehindSplash(windows);
}

void EndProgram() {
    // The windows go while the application object (and the project's resource library) lives;
    // the burner outlives the windows that listen to it, the resource player the grids it shows in.
    DoneApplication();
    FreeJQBurner();
    FreeResPlayer();
    MediaLibraryLoads().Await();
    ExitProcHook();
    ProgramStallWatch().reset();
}

TProgramWindows ProgramWindows() {
    RegisterProgramPages();
    TProgramWindows windows;
    windows.CreateMainForm = []() -> TCustomForm* {
        if (!MainPageFactory(kMakePage)) RegisterMainPage(kMakePage, MakeMakePage);
        if (!MainPageFactory(kOutputPage)) RegisterMainPage(kOutputPage, MakeOutputPage);
        TfrmKQMain* mainForm = nullptr;
        Application->CreateForm(mainForm);
        return mainForm;
    };
    windows.ShowWelcome = [] { ShowStartDialog(true); };
    return windows;
}

void PrepareDisplayEnvironment() {
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
}

int ProgramMain(const TProgramWindows& windows) {
    TProgramUnits units;
    CommandLineProjectPath = ProjectPathArgument(
        windows.Arguments.value_or(commandline::Parameters(commandline::ProgramArguments())));
    TSingleInstance instance;
    if (!instance.Start()) return HandOverToRunningProgram(windows);
    return RunFirstInstance(windows, instance);
}
