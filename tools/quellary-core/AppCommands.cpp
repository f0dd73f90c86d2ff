// quellary-core's commands of the application object and the single-instance hand-over:
//   info                     the program's folders, settings file, version, language, managers
//   recent                   the recent projects, newest first
//   instance serve --seconds N   acts as the first instance for N seconds
//   instance open PATH       acts as a later start with PATH on its command line
//   instance send TEXT       sends TEXT unchecked, as a peer that checks nothing would
#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include "CoreCommand.h"
#include "core/App.h"
#include "core/Global.h"
#include "core/MoxResourceLib.h"
#include "core/PathMgr.h"
#include "core/SingleInstance.h"
#include "core/Startup.h"
#include "core/SysConfigs.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/Atoms.h"

namespace {

// One buffered stream serves every command here, so their text keeps its order. A line can sit in
// the buffer until the stream is flushed or destroyed at exit, which is why Serve flushes after
// each line it prints.
QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

int Info(const QStringList&) {
    QTextStream& out = Out();
    out << "program: " << App->ProgramFolder << '\n'
        << "ini: " << AppConfig.FileName << '\n'
        << "data: " << App->DataFolder << '\n'
        << "version: " << App->FileVersion << '\n'
        << "language: " << App->GetDefLanguage() << '\n'
        << "projects: " << App->PathMgr->GetProjectPath() << '\n'
        << "output: " << App->PathMgr->GetOutputPath() << '\n'
        << "temp: " << App->PathMgr->GetTempPath() << '\n'
        << "log: " << App->PathMgr->GetLogPath() << "log0.txt" << '\n';
    // The number printed for each manager is the one written in this table, not its position among
    // those present.
    const std::pair<int, TMoxResourceMgr*> managers[] = {
        {0, ResourceLib->AVFileMgr()},  {1, ResourceLib->TransitionMgr()},
        {2, ResourceLib->CaptionMgr()}, {3, ResourceLib->EffectMgr()},
        {4, ResourceLib->MotionMgr()},  {5, ResourceLib->SubPicMgr()},
        {6, ResourceLib->MaskMgr()},    {7, ResourceLib->TemplateMgr()}};
    out << "managers:";
    // A null manager is left out of the line, while an empty one still shows, as in "3=0".
    for (const auto& [type, manager] : managers)
        if (manager) out << ' ' << type << '=' << manager->GetCount();
    out << '\n';
    return 0;
}

int Recent(const QStringList&) {
    for (const QString& path : App->RecentProjects()) Out() << path << '\n';
    return 0;
}

// The first instance's stand-in main window: prints every path it is handed.
struct TServeWindow {
    void WndProc(TMessage& message) {
        // Other messages are dropped without a default handler.
        if (message.Msg != WM_OPENPROJECTFILE) return;
        const ATOM atom = ATOM(message.LParam);
        // The name is read before GlobalDeleteAtom, since the atom may be gone once this reference
        // is given up.
        const QString path = GlobalGetAtomName(atom);
        GlobalDeleteAtom(atom);
        Out() << "received " << path << '\n';
        Out().flush();
    }
};

// Answers 2 for wrong arguments, 3 when another instance already holds the place, and 0 once the
// time is up.
int Serve(const QStringList& args) {
    bool valid = false;
    const int seconds =
        args.size() == 2 && args[0] == QLatin1String("--seconds") ? args[1].toInt(&valid) : 0;
    // valid stays false unless toInt accepted the word, so a missing option, "--seconds abc" and
    // "--seconds 0" all end here.
    if (!valid || seconds <= 0) return 2;
    TSingleInstance instance;
    if (!instance.Start()) {
        Out() << "another instance is running\n";
        return 3;
    }
    TServeWindow receiver;
    const HWND window = AllocateHWnd(TWndMethod(&receiver, &TServeWindow::WndProc));
    instance.SetMainWindow(window);
    // Only the empty path is reported here; TServeWindow::WndProc prints the others, so printing
    // them here too would show each path twice.
    instance.OnReceived = [](const QString& path) {
        if (path.isEmpty()) Out() << "brought forward\n";
        Out().flush();
    };
    instance.OnRefused = [](const QString& text, const QString& reason) {
        Out() << "refused " << text << ": " << reason << '\n';
        Out().flush();
    };
    Out() << "serving\n";
    Out().flush();
    // The timer is what ends the exec() below: "--seconds 5" quits the loop after 5000 ms.
    QTimer::singleShot(seconds * 1000, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    // The window goes while receiver, whose WndProc it calls, is still alive.
    DeallocateHWnd(window);
    return 0;
}

// Prints how a hand-over went; the exit code: 0 when the running instance took it, else 3.
int Outcome(THandOver outcome, const char* done) {
    switch (outcome) {
        case THandOver::HandedOver:
            Out() << done << '\n';
            return 0;
        case THandOver::NotAnswering:
            Out() << "the running instance does not answer\n";
            return 3;
        // Shares the text after the switch, so the function also returns a value for a result
        // outside the listed cases.
        case THandOver::NoRunningInstance:
            break;
    }
    Out() << "no running instance\n";
    return 3;
}

// A path that names no existing file is cleared and the hand-over still goes ahead, with empty
// text.
int Open(const QStringList& args) {
    if (args.size() != 1) return 2;
    QString path = ProjectPathArgument(args);
    if (!WideFileExists(path)) path.clear();
    // Checked before HandOver, so nothing is sent without a running instance; the empty text is
    // not printed, because that outcome ignores it.
    if (!TSingleInstance::IsRunning()) return Outcome(THandOver::NoRunningInstance, "");
    return Outcome(TSingleInstance::HandOver(path), "handed over");
}

// Skips the path lookup and existence check of Open: the word goes out as its plain UTF-8 bytes.
int Send(const QStringList& args) {
    if (args.size() != 1) return 2;
    return Outcome(TSingleInstance::SendRaw(args[0].toUtf8()), "sent");
}

int Instance(const QStringList& args) {
    if (args.isEmpty()) return 2;
    const QString verb = args[0];
    // The verb is cut off, so "serve --seconds 5" leaves the two words Serve expects.
    const QStringList rest = args.mid(1);
    if (verb == QLatin1String("serve")) return Serve(rest);
    if (verb == QLatin1String("open")) return Open(rest);
    if (verb == QLatin1String("send")) return Send(rest);
    return 2;
}

// The constructor enters the command in corecmd::Commands() during static initialisation, before
// main looks it up.
const corecmd::CoreCommand infoCommand(QStringLiteral("info"), QString(), Info,
                                       corecmd::Needs::NoWindows);
const corecmd::CoreCommand recentCommand(QStringLiteral("recent"), QString(), Recent,
                                         corecmd::Needs::NoWindows);
// Keeps the default Needs::Windows, so main makes a QApplication for it.
const corecmd::CoreCommand instanceCommand(
    QStringLiteral("instance"), QStringLiteral("serve --seconds N | open PATH | send TEXT"),
    Instance);

}  // namespace
