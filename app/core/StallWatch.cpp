#include "core/StallWatch.h"

#include <QFile>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/StartupTrace.h"

namespace {

using TClock = std::chrono::steady_clock;

// The heartbeat's period: a stall is measured to within it.
constexpr int kBeatMs = 5;
// How long the heartbeat stops before the watchdog thread writes the stall while it lasts.
constexpr auto kStillStalledAfter = std::chrono::seconds(1);
// How often the watchdog thread looks at the heartbeat.
constexpr auto kWatchPeriod = std::chrono::milliseconds(100);

double Milliseconds(TClock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

}  // namespace

struct TStallWatch::TState {
    std::FILE* file = nullptr;
    TClock::duration threshold;
    std::mutex writing;
    QTimer heartbeat;
    // The last beat (main thread writes, the watchdog thread reads) and its time since exec.
    std::atomic<TClock::rep> lastBeat{0};
    double lastBeatSinceExec = 0;
    // The outermost scope open now, and the first opened since the last beat.
    const char* operation = nullptr;
    const char* sinceBeatOperation = nullptr;
    std::atomic<const char*> watchedOperation{nullptr};
    std::thread watchdog;
    std::mutex stopping;
    std::condition_variable stop;
    bool stopped = false;

    void Write(const char* format, double length, double start, const char* name) {
        const std::lock_guard lock(writing);
        std::fprintf(file, format, length, start, name ? name : "?");
        std::fflush(file);
    }

    // The main loop ran: the time since the last beat is written when it exceeds the threshold.
    void Beat() {
        const TClock::time_point now = TClock::now();
        const TClock::duration gap = now - TClock::time_point(TClock::duration(lastBeat.load()));
        if (gap > threshold) {
            Write("stall %.0f ms at %.0f ms: %s\n", Milliseconds(gap), lastBeatSinceExec,
                  sinceBeatOperation ? sinceBeatOperation : operation);
        }
        sinceBeatOperation = nullptr;
        watchedOperation = operation;
        lastBeatSinceExec = MillisecondsSinceExec();
        lastBeat = now.time_since_epoch().count();
    }

    void Open(const char* name) {
        operation = name;
        if (!sinceBeatOperation) sinceBeatOperation = name;
        watchedOperation = name;
    }

    // The watchdog thread: a heartbeat stopped for kStillStalledAfter is written once, while it
    // lasts.
    void Watch() {
        TClock::rep written = 0;
        std::unique_lock lock(stopping);
        while (!stop.wait_for(lock, kWatchPeriod, [this] { return stopped; })) {
            const TClock::rep beat = lastBeat.load();
            const TClock::duration gap = TClock::now() - TClock::time_point(TClock::duration(beat));
            if (beat == written || gap < kStillStalledAfter) continue;
            written = beat;
            Write("stall still lasting %.0f ms at %.0f ms: %s\n", Milliseconds(gap),
                  MillisecondsSinceExec() - Milliseconds(gap), watchedOperation.load());
        }
    }
};

namespace {

// The one watch's state the scopes write to (null when none watches). Main thread only.
TStallWatch::TState* g_watch = nullptr;

}  // namespace

TStallScope::TStallScope(const char* name) : m_outer(nullptr) {
    if (!g_watch) return;
    m_outer = g_watch->operation;
    if (!m_outer) g_watch->Open(name);
}

TStallScope::~TStallScope() {
    if (g_watch && !m_outer) g_watch->operation = nullptr;
}

TStallWatch::TStallWatch(const QString& logPath, int thresholdMs)
    : m_state(std::make_unique<TState>()) {
    m_state->threshold = std::chrono::milliseconds(thresholdMs);
    m_state->file = std::fopen(QFile::encodeName(logPath).constData(), "a");
    if (!m_state->file) return;
    TState* state = m_state.get();
    state->lastBeat = TClock::now().time_since_epoch().count();
    state->lastBeatSinceExec = MillisecondsSinceExec();
    state->heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&state->heartbeat, &QTimer::timeout, [state] { state->Beat(); });
    state->heartbeat.start(kBeatMs);
    state->watchdog = std::thread([state] { state->Watch(); });
    g_watch = state;
}

TStallWatch::~TStallWatch() {
    if (g_watch == m_state.get()) g_watch = nullptr;
    m_state->heartbeat.stop();
    if (m_state->watchdog.joinable()) {
        {
            const std::lock_guard lock(m_state->stopping);
            m_state->stopped = true;
        }
        m_state->stop.notify_one();
        m_state->watchdog.join();
    }
    if (m_state->file) std::fclose(m_state->file);
}

std::unique_ptr<TStallWatch> StallWatchFromEnvironment() {
    const QString path = qEnvironmentVariable("QUELLARY_STALL_LOG");
    if (path.isEmpty()) return {};
    return std::make_unique<TStallWatch>(path);
}
