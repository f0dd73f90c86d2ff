// Start-up: the real program (build/Quellary/Quellary) started on an X server of its own (Xvfb)
// with a scratch home, from exec to the splash's first paint, to the first window's paint (the
// welcome dialog, which shows before the main window while the start-up setting asks for it, or
// the main window) and to an idle message loop, as the program's start-up trace writes them
// (QUELLARY_STARTUP_TRACE). "first start" runs on an empty data folder each time (resource folder
// seeded, themes listed); "later start" on the folders an earlier start left. The anchor is a plain
// Qt Widgets program built beside the bench (startup/StartupAnchor.cpp) showing a 1024 x 694
// window with as many widgets as the program's main window has, measured in the same run. Each
// repetition is one start; scripts/bench runs five, and the JSON holds min, median and max.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>

#include "BenchSupport.h"

namespace {

using TInstants = QMap<QString, double>;

// An X server of the bench's own for every start, ended with the bench.
class TXServer {
public:
    TXServer() {
        // The first display number without a server's lock, and its socket once it listens.
        for (int number = 90; number < 200 && m_display.isEmpty(); ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
            const std::string display = ":" + std::to_string(number);
            m_pid = fork();
            if (m_pid == 0) {
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                       "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (m_pid < 0) return;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            for (int wait = 0; wait < 500 && !QFile::exists(socket); ++wait) QThread::msleep(10);
            if (QFile::exists(socket) && ::waitpid(m_pid, nullptr, WNOHANG) == 0)
                m_display = QString::fromStdString(display);
        }
    }
    ~TXServer() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    const QString& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QString m_display;
};

TXServer& XServer() {
    static TXServer server;
    return server;
}

// The trace's instants once "idle message loop" is in it (up to 60 s), else none.
TInstants WaitForTrace(const QString& path, QProcess& program) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && program.state() != QProcess::NotRunning) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll());
            if (text.contains(QStringLiteral("idle message loop"))) {
                TInstants instants;
                for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
                    const qsizetype space = line.lastIndexOf(u' ');
                    instants[line.left(space)] = line.mid(space + 1).toDouble();
                }
                return instants;
            }
        }
        QThread::msleep(5);
    }
    return {};
}

// Starts `program` with `arguments` on the bench's X server, with its home (and the XDG
// folders) in `home` and a fresh runtime folder, and answers the trace's instants; the program
// is ended once its loop is idle.
TInstants StartTraced(const QString& program, const QStringList& arguments, const QString& home) {
    QTemporaryDir scratch;
    const QString trace = scratch.filePath(QStringLiteral("trace.txt"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QLatin1String allocatorSettings(bench::kAllocatorSettings.data(),
                                          qsizetype(bench::kAllocatorSettings.size()));
    for (const QString& name : environment.keys())
        if (name.startsWith(allocatorSettings)) environment.remove(name);
    environment.insert(QStringLiteral("DISPLAY"), XServer().Display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.path());
    environment.insert(QStringLiteral("QUELLARY_STARTUP_TRACE"), trace);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted()) return {};
    TInstants instants = WaitForTrace(trace, process);
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished();
    }
    return instants;
}

// The first window's paint of a trace: the welcome dialog's or the main window's, whichever came.
std::optional<double> WindowPainted(const TInstants& instants) {
    std::optional<double> first;
    for (const char* name : {"welcome first paint", "main window first paint"}) {
        const auto found = instants.find(QString::fromLatin1(name));
        if (found != instants.end() && (!first || *found < *first)) first = *found;
    }
    return first;
}

// The program's folders a later start finds (made by one start) and its main window's widgets.
struct TLaterHome {
    QTemporaryDir home;
    int widgets = 0;
};

TLaterHome& LaterHome() {
    static TLaterHome later = [] {
        TLaterHome made;
        const TInstants instants =
            StartTraced(QStringLiteral(QUELLARY_PROGRAM), {}, made.home.path());
        made.widgets = int(instants.value(QStringLiteral("main window widgets")));
        return made;
    }();
    return later;
}

enum class TInstant { Splash, Window, Idle };

bool Record(benchmark::State& state, const TInstants& instants, TInstant which) {
    std::optional<double> ms;
    if (which == TInstant::Splash && instants.contains(QStringLiteral("splash first paint")))
        ms = instants.value(QStringLiteral("splash first paint"));
    if (which == TInstant::Window) ms = WindowPainted(instants);
    if (which == TInstant::Idle && instants.contains(QStringLiteral("idle message loop")))
        ms = instants.value(QStringLiteral("idle message loop"));
    if (!ms) {
        state.SkipWithError("the start wrote no such instant (did it start?)");
        return false;
    }
    state.SetIterationTime(*ms / 1000.0);
    return true;
}

void Program(benchmark::State& state, bool later, TInstant which) {
    if (XServer().Display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const QString home = later ? LaterHome().home.path() : QString();
    for (auto _ : state) {
        QTemporaryDir fresh;
        if (!Record(state,
                    StartTraced(QStringLiteral(QUELLARY_PROGRAM), {}, later ? home : fresh.path()),
                    which))
            return;
    }
    if (which == TInstant::Splash) bench::GoalMilliseconds(state, 150);
    if (which == TInstant::Window) {
        bench::GoalRatio(state, 3.0);
        if (!later) bench::GoalMilliseconds(state, 1000);
    }
}

void Anchor(benchmark::State& state, TInstant which) {
    if (XServer().Display().isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const QString widgets = QString::number(LaterHome().widgets);
    for (auto _ : state) {
        QTemporaryDir home;
        if (!Record(state, StartTraced(QStringLiteral(STARTUP_ANCHOR), {widgets}, home.path()),
                    which))
            return;
    }
    bench::Anchor(state, "Qt Widgets");
}

void Register(const char* measure, void (*body)(benchmark::State&)) {
    benchmark::RegisterBenchmark(measure, body)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics(
            "min",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) {
            return *std::max_element(v.begin(), v.end());
        });
}

const bool registered = [] {
    Register("startup first: splash painted/ours",
             [](benchmark::State& s) { Program(s, false, TInstant::Splash); });
    Register("startup first: window painted/ours",
             [](benchmark::State& s) { Program(s, false, TInstant::Window); });
    Register("startup first: window painted/anchor",
             [](benchmark::State& s) { Anchor(s, TInstant::Window); });
    Register("startup first: idle loop/ours",
             [](benchmark::State& s) { Program(s, false, TInstant::Idle); });
    Register("startup first: idle loop/anchor",
             [](benchmark::State& s) { Anchor(s, TInstant::Idle); });
    Register("startup later: splash painted/ours",
             [](benchmark::State& s) { Program(s, true, TInstant::Splash); });
    Register("startup later: window painted/ours",
             [](benchmark::State& s) { Program(s, true, TInstant::Window); });
    Register("startup later: window painted/anchor",
             [](benchmark::State& s) { Anchor(s, TInstant::Window); });
    Register("startup later: idle loop/ours",
             [](benchmark::State& s) { Program(s, true, TInstant::Idle); });
    Register("startup later: idle loop/anchor",
             [](benchmark::State& s) { Anchor(s, TInstant::Idle); });
    return true;
}();

}  // namespace
