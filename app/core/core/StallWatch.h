// The stall watchdog: when QUELLARY_STALL_LOG names a file, every stretch longer than 50 ms in
// which the main thread's event loop could not run is written to it, one line each, with the
// operation in hand:
//
//   stall 123 ms at 4567 ms: add photos
//
// (its length, its start since the process was executed, and the name of the first TStallScope
// opened during it, else of the one open at its end, else "?"). The heartbeat is a 5 ms timer of
// the main thread: it runs whenever the event loop runs, nested loops (a progress window, a
// modal dialog) included, so the gap between two beats is how long the window could not answer
// (measured to within the beat). A watchdog thread also writes a stall that has lasted a second
// and still lasts ("stall still lasting ..."), so a window that never comes back is logged too.
// Without the variable nothing runs and a scope costs one check of a pointer.
#pragma once

#include <QString>
#include <memory>

// Names the main thread's operation in hand while it exists. `name` must live for the whole
// run (a string literal). Main thread only.
class TStallScope {
public:
    explicit TStallScope(const char* name);
    ~TStallScope();
    TStallScope(const TStallScope&) = delete;
    TStallScope& operator=(const TStallScope&) = delete;

private:
    const char* m_outer;
};

// The watchdog over the calling thread's event loop, writing to `logPath`; stretches longer than
// `thresholdMs` are logged. Watches while it exists.
class TStallWatch {
public:
    explicit TStallWatch(const QString& logPath, int thresholdMs = 50);
    ~TStallWatch();
    TStallWatch(const TStallWatch&) = delete;
    TStallWatch& operator=(const TStallWatch&) = delete;

    struct TState;

private:
    std::unique_ptr<TState> m_state;
};

// The watchdog QUELLARY_STALL_LOG asks for, or null when the variable is not set.
std::unique_ptr<TStallWatch> StallWatchFromEnvironment();
