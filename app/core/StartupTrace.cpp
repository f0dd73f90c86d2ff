#include "core/StartupTrace.h"

#include <unistd.h>
#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QSet>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The process's start as a CLOCK_BOOTTIME reading in seconds: field 22 of /proc/self/stat
// counts clock ticks since boot. The command (field 2) may hold spaces and parentheses, so the
// fields are counted from the last ')'.
double ProcessStartSeconds() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(line.substr(end + 2));
    std::string field;
    // Field 3 (the state) is the first after the command; the start time is field 22.
    for (int number = 3; number < 22 && fields >> field; ++number) {
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return 0;
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

double BootSeconds() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct TTrace {
    std::FILE* file = nullptr;
    QSet<QString> marked;
};

TTrace& Trace() {
    static TTrace trace = [] {
        TTrace made;
        if (const char* path = std::getenv("QUELLARY_STARTUP_TRACE"); path && *path)
            made.file = std::fopen(path, "a");
        return made;
    }();
    return trace;
}

// Watches a top-level widget's paint events and its window's exposes and updates: the first
// expose or update during which the widget painted is carried out here, and the mark follows.
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(QWidget* widget, const char* name, bool thenIdle)
        : QObject(widget), m_widget(widget), m_name(name), m_thenIdle(thenIdle) {
        widget->installEventFilter(this);
        widget->winId();
        m_widget->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget) {
            if (event->type() == QEvent::Paint) m_painted = true;
            return false;
        }
        if (watched != m_widget->windowHandle() ||
            (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest))
            return false;
        if (m_carrying) return false;
        // Carried out here, so that the mark comes after the pixels went to the window system.
        m_carrying = true;
        watched->event(event);
        m_carrying = false;
        if (!m_painted) return true;
        MarkStartup(m_name);
        if (m_thenIdle) MarkStartupIdleLoop();
        m_widget->removeEventFilter(this);
        watched->removeEventFilter(this);
        deleteLater();
        return true;
    }

private:
    QWidget* m_widget;
    const char* m_name;
    bool m_thenIdle;
    bool m_painted = false;
    bool m_carrying = false;
};

}  // namespace

void MarkFirstPaint(QWidget* window, const char* name, bool thenIdle) {
    if (Trace().file && window) new TFirstPaintWatch(window, name, thenIdle);
}

double MillisecondsSinceExec() {
    static const double start = ProcessStartSeconds();
    return (BootSeconds() - start) * 1000.0;
}

void MarkStartup(const char* name) {
    TTrace& trace = Trace();
    if (!trace.file) return;
    const QString key = QString::fromUtf8(name);
    if (trace.marked.contains(key)) return;
    trace.marked.insert(key);
    std::fprintf(trace.file, "%s %.1f\n", name, MillisecondsSinceExec());
    std::fflush(trace.file);
}

void NoteStartup(const char* name, long long value) {
    TTrace& trace = Trace();
    if (!trace.file) return;
    std::fprintf(trace.file, "%s %lld\n", name, value);
    std::fflush(trace.file);
}

void MarkStartupIdleLoop() {
    if (!Trace().file) return;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
        [] { MarkStartup("idle message loop"); }, Qt::SingleShotConnection);
}
